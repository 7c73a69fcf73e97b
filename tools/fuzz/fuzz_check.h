// What every reader fuzzer checks of a result: a refused input has one
// message, on one line, in valid UTF-8, naming the file it is about; an
// accepted data set is consistent (names valid and unique, every column as
// long as the case count, numbers finite or system-missing, strings within
// their width, formats valid) and survives being written and read again
// unchanged, as --save-data writes it and a later run reads it. A broken
// invariant aborts, which libFuzzer reports with the input.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/procedure/data/CsvReader.h"
#include "host/procedure/data/FileResult.h"
#include "host/procedure/data/IndependentDataStore.h"

namespace fuzz_check {

// Aborts with `what` on standard error unless `ok`.
void Require(bool ok, const char* what);

// The message of a refusal: not empty, one line, valid UTF-8, beginning with
// one of the file names (followed by ',' or ':').
void CheckRefusal(const std::string& message, std::string_view path, std::string_view otherPath = {});

// The invariants of an accepted data set read from `bytes`: at most one case
// per line of the text, and those of CheckConsistent.
void CheckDataSet(const IndependentDataStore& data, std::string_view bytes);

// The invariants of any accepted data set: variables, names valid and
// unique, columns as long as the case count, numbers finite or system-
// missing, strings valid UTF-8 within their width, formats valid.
void CheckConsistent(const IndependentDataStore& data);

// Written as CSV with its dictionary and read back, the data set is the same:
// names, types, widths, formats, labels, missing values, every value (numbers
// bit for bit).
void CheckRoundTrip(const IndependentDataStore& data, char delimiter);

// Two reads of the same data gave the same data set: dictionary, case count,
// every value (numbers bit for bit); `when` says which reads, in the message.
void CheckSame(const IndependentDataStore& data, const IndependentDataStore& again, const char* when);

} // namespace fuzz_check
