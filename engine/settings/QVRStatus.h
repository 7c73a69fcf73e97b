// The outcome of an operation of the component. Nothing is thrown across the
// component's interface: every operation that can fail reports a status with
// a code (QVRErrorCode.h) and a severity, plus up to three integer and three
// double details (indices, counts, values) for the message that the front end
// builds from it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/settings/QVRErrorCode.h"

namespace QVR {

class QVRStatus {
 public:
  static constexpr int kNParams = 3;
  // Code of the error that ends a computation when the host asks to stop. It
  // lies outside the code table: the front end reports cancellation itself.
  static constexpr uint32_t kCancelledCode = 1;

  // Success: code 0, severity 0, parameters 0.
  QVRStatus() = default;
  // An error (severity -1) or a warning (+1) with the given code.
  QVRStatus(uint32_t code, bool isWarning) : fCode(code), fSeverity(isWarning ? 1 : -1) {}
  QVRStatus(ErrorCode code, bool isWarning)
      : QVRStatus(static_cast<uint32_t>(code), isWarning) {}

  // The error of a computation stopped by the host.
  static QVRStatus Cancelled() { return QVRStatus(kCancelledCode, false); }

  bool IsError() const { return fSeverity < 0; }
  bool IsOK() const { return fSeverity == 0; }
  bool IsWarning() const { return fSeverity > 0; }
  uint32_t GetCode() const { return fCode; }
  bool HasCode(ErrorCode code) const { return fCode == static_cast<uint32_t>(code); }
  bool IsCancelled() const { return IsError() && fCode == kCancelledCode; }
  int16_t GetSeverity() const { return fSeverity; }
  std::string_view GetText() const { return ErrorCodeText(fCode); }

  // Details i = 0..2. Another index reads 0 (integers) or the missing value
  // (doubles), and setting it is refused.
  int32_t GetIntParam(int i) const;
  double GetDoubleParam(int i) const;
  bool SetIntParam(int i, int32_t value);
  bool SetDoubleParam(int i, double value);

  // Equal when code, severity and all six details are equal; doubles compare
  // numerically, so a NaN detail makes two statuses unequal.
  bool operator==(const QVRStatus& other) const;

 private:
  uint32_t fCode = 0;
  int16_t fSeverity = 0;
  std::array<int32_t, kNParams> fvIntParams{};
  std::array<double, kNParams> fvDoubleParams{};
};

using QVRWarningList = std::vector<QVRStatus>;

// Appends status to list when it is a warning that the list does not hold yet;
// errors and successes are never added.
void AddWarning(const QVRStatus& status, QVRWarningList& list);

} // namespace QVR
