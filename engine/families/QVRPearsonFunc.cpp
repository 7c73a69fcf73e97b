/*
 * Implements the Pearson accumulators. Each AddRecord builds one record's term and passes it to
 * Add, which folds it into fPearson through the shared Accumulate guard. The factory picks the
 * class from the distribution code.
 */
#include "engine/families/QVRPearsonFunc.h"

#include "engine/families/QVRFamilyGuards.h"

using namespace QVRFamilyGuards;

double IQVRPearsonFunc::AddMultinomialRecord(std::span<const double>, std::span<const double>,
                                             double) {
  return kMissing;
}

void IQVRPearsonFunc::Display(std::ostream& out) const {
  out << "Pearson function display start\n";
  DisplayLine(out, "Pearson value", fPearson);
  out << "Pearson function display end\n";
}

// Whatever Accumulate returns is the return value of every AddRecord and AddMultinomialRecord.
double IQVRPearsonFunc::Add(double contribution) { return Accumulate(fPearson, contribution); }

double QVRPearson::AddRecord(double mu, double y, double V, double f, double w, double) {
  // Written as !(V > 0) so that a NaN variance is refused too, because every comparison with NaN
  // is false.
  if (!(V > 0.0)) return kMissing;
  return Add((y - mu) * (y - mu) / V * f * w);
}

double QVRPearsonBinomial::AddRecord(double mu, double y, double V, double f, double w, double m) {
  if (!(V > 0.0) || MCMV::IsMissing(m)) return kMissing;
  // For example, y = 0.4, mu = 0.5, V = 0.25, f = w = 1 and m = 10 give 0.01 / 0.25 * 10 = 0.4.
  return Add((y - mu) * (y - mu) / V * f * w * m);
}

double QVRPearsonMultinomial::AddRecord(double, double, double, double, double, double) {
  return kMissing;
}

double QVRPearsonMultinomial::AddMultinomialRecord(std::span<const double> observed,
                                                   std::span<const double> probabilities,
                                                   double n) {
  if (observed.size() != probabilities.size()) return kMissing;
  double contribution = 0.0;
  if (n > 0.0) {
    for (size_t j = 0; j < observed.size(); ++j) {
      const double expected = n * probabilities[j];
      // Categories with zero probability are skipped to avoid dividing by zero. For n = 10, pi =
      // (0.2, 0.8) and o = (3, 7), the expected counts are 2 and 8, giving 0.5 + 0.125 = 0.625.
      if (probabilities[j] > 0.0) {
        contribution += (observed[j] - expected) * (observed[j] - expected) / expected;
      }
    }
  }
  // An n <= 0 still passes through Add with a contribution of 0.
  return Add(contribution);
}

std::unique_ptr<IQVRPearsonFunc> CreatePearsonFunc(QVR::DistributionType distribution) {
  switch (distribution) {
    case QVR::DistributionType::Binomial: return std::make_unique<QVRPearsonBinomial>();
    case QVR::DistributionType::OrdinalMultinomial: return std::make_unique<QVRPearsonMultinomial>();
    default: return std::make_unique<QVRPearson>();
  }
}
