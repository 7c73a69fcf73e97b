// The print format of a numeric column that comes from memory (a data frame,
// a program's arrays) rather than from a data file: the format the CSV
// reader would give the column had its values been written out as the
// shortest text that reads back as each of them. Fw.d with d the most
// decimals of any value (at most 16) and w the longest such text, at least 8
// and at most 40 characters (and at least d + 2). Missing values count for
// nothing.
#pragma once

#include <span>

#include "host/procedure/data/VEXA_Format.h"

VEXA_Format NumericColumnFormat(std::span<const double> values);
