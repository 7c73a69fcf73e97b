// One data record: Size() doubles read by zero-based column index. The
// values sit in one contiguous vector so that a record is read without
// indirection; categorical values are category codes, a missing value is
// MCMV::gMissingValue.
#pragma once

#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

namespace MCCommon {

class Record {
 public:
  Record() = default;
  explicit Record(int size, double value = 0.0)
      : fvValues(static_cast<std::size_t>(size > 0 ? size : 0), value) {}
  explicit Record(std::vector<double> values) : fvValues(std::move(values)) {}
  Record(std::initializer_list<double> values) : fvValues(values) {}

  int Size() const { return static_cast<int>(fvValues.size()); }

  // Unchecked access (the caller keeps 0 <= index < Size()).
  double operator[](int index) const { return fvValues[static_cast<std::size_t>(index)]; }
  double& operator[](int index) { return fvValues[static_cast<std::size_t>(index)]; }

  // Checked read: the missing value for an index outside the record.
  double Get(int index) const;
  // Checked write: ignored outside the record.
  void Set(int index, double value);

  void Resize(int size, double value = 0.0);

  std::span<const double> Values() const { return fvValues; }
  std::span<double> Values() { return fvValues; }

 private:
  std::vector<double> fvValues;
};

// A read-only view of one record's values, wherever they sit: in a Record
// or in a block of records read at once. Indexing is the Record's (zero-based
// column, unchecked). A view is valid while the values it points at are.
class RecordView {
 public:
  RecordView(const double* values, int size) : fpValues(values), fSize(size) {}
  // Every Record is a view of its own values.
  RecordView(const Record& record) : fpValues(record.Values().data()), fSize(record.Size()) {}

  int Size() const { return fSize; }
  double operator[](int index) const { return fpValues[index]; }

 private:
  const double* fpValues;
  int fSize;
};

} // namespace MCCommon
