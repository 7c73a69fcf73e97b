// The likelihood pass's fast paths (QVRStatFactory): which families have a
// record function of their own, the one policy type that names what such a
// function may leave out, and the Poisson model's loop that forms the means of
// two records at a time.
//
// A record function is a template on one policy, QVRLikelihoodPolicy: the
// classes of the link, variance and log-likelihood objects it calls (the
// interfaces for a family without a fast path, its own final classes for the
// others, whose members the compiler then inlines: the same arithmetic
// without a virtual call and its repeated guards per function) and what
// follows from them and from the pass. No policy changes what is computed:
// every fast path forms the same terms in the same order as the general one,
// and the checks it leaves out are those that the policy knows to hold.
#pragma once

#include <type_traits>

#include "engine/design/QVRSparseRow.h"
#include "engine/families/QVRLogLikeFunc.h"
#include "engine/families/QVRVarianceFunc.h"
#include "engine/links/QVRLinkFuncs.h"
#include "engine/links/QVRLinkGuards.h"
#include "engine/passes/QVRStatFactoryFamily.h"
#include "host/math/MCExp.h"

namespace QVRLikelihoodFastPaths {

// The exponential's fast path is the log link's range of η with a positive
// mean: off it the link's own answer (0, or a failure) holds.
static_assert(MCExp::kExpFastLower == QVRLinkGuards::kExpLower && MCExp::kExpFastUpper == QVRLinkGuards::kExpUpper);

// The families with a record function of their own.
enum class Kind { Other, PoissonLog, BinomialLogit, NormalIdentity };

// Whether the family's functions are objects of exactly these (final)
// classes.
template <class Link, class Variance, class LogLike>
bool Is(const QVRStatFactoryFamily& family) {
  static_assert(std::is_final_v<Link> && std::is_final_v<Variance> && std::is_final_v<LogLike>);
  return dynamic_cast<const Link*>(family.fpLink.get()) != nullptr &&
         dynamic_cast<const Variance*>(family.fpVariance.get()) != nullptr &&
         dynamic_cast<const LogLike*>(family.fpLogLike.get()) != nullptr;
}

inline Kind KindOf(const QVRStatFactoryFamily& family) {
  return Is<QVRLinkLog, QVRVariancePoisson, QVRLogLikePoisson>(family)       ? Kind::PoissonLog
         : Is<QVRLinkLogit, QVRVarianceBinomial, QVRLogLikeBinomial>(family) ? Kind::BinomialLogit
         : Is<QVRLinkIdentity, QVRVarianceNormal, QVRLogLikeNormal>(family)  ? Kind::NormalIdentity
                                                                             : Kind::Other;
}

// What one record function is compiled for.
//   Link, Variance, LogLike  the classes it calls.
//   kUsualPass               the pass is known to be the usual one of a fit:
//                            derivatives with the expected information, no
//                            extra parameter, no non-kernel sum, φ > 0 (the
//                            slot's IsUsualPass); its checks are left out.
//   kPoissonLog              the Poisson log-likelihood under the log link:
//                            log μ is η itself, the information and gradient
//                            weights take the canonical link's closed forms,
//                            and the means are formed two at a time
//                            (ForEachRowWithPairedMeans).
//   kMayBeBinomial           the family may be the binomial (its own class or
//                            the interface): the response transformation and
//                            the separation statistics are kept.
template <class LinkT, class VarianceT, class LogLikeT, bool kUsual>
struct QVRLikelihoodPolicy {
  using Link = LinkT;
  using Variance = VarianceT;
  using LogLike = LogLikeT;
  static constexpr bool kUsualPass = kUsual;
  static constexpr bool kPoissonLog = std::is_same_v<Link, QVRLinkLog> && std::is_same_v<LogLike, QVRLogLikePoisson>;
  static constexpr bool kMayBeBinomial = !std::is_final_v<LogLike> || std::is_same_v<LogLike, QVRLogLikeBinomial>;
  // Only the Poisson model under the log link has a usual-pass function.
  static_assert(!kUsualPass || kPoissonLog);
};

// Calls visit(policy, link, variance, logLike) once, with the policy of the
// family's kind (a value of the policy type, a tag) and its objects as that
// policy's classes. `usualPass` is the slot's IsUsualPass.
template <class Visit>
void WithPolicy(Kind kind, bool usualPass, const QVRStatFactoryFamily& family, IQVRLogLikeFunc& logLike,
                const Visit& visit) {
  switch (kind) {
    case Kind::PoissonLog: {
      const auto& link = static_cast<const QVRLinkLog&>(*family.fpLink);
      const auto& variance = static_cast<const QVRVariancePoisson&>(*family.fpVariance);
      auto& poisson = static_cast<QVRLogLikePoisson&>(logLike);
      if (usualPass) {
        visit(QVRLikelihoodPolicy<QVRLinkLog, QVRVariancePoisson, QVRLogLikePoisson, true>{}, link, variance,
              poisson);
      } else {
        visit(QVRLikelihoodPolicy<QVRLinkLog, QVRVariancePoisson, QVRLogLikePoisson, false>{}, link, variance,
              poisson);
      }
      return;
    }
    case Kind::BinomialLogit:
      visit(QVRLikelihoodPolicy<QVRLinkLogit, QVRVarianceBinomial, QVRLogLikeBinomial, false>{},
            static_cast<const QVRLinkLogit&>(*family.fpLink),
            static_cast<const QVRVarianceBinomial&>(*family.fpVariance), static_cast<QVRLogLikeBinomial&>(logLike));
      return;
    case Kind::NormalIdentity:
      visit(QVRLikelihoodPolicy<QVRLinkIdentity, QVRVarianceNormal, QVRLogLikeNormal, false>{},
            static_cast<const QVRLinkIdentity&>(*family.fpLink),
            static_cast<const QVRVarianceNormal&>(*family.fpVariance), static_cast<QVRLogLikeNormal&>(logLike));
      return;
    case Kind::Other: break;
  }
  visit(QVRLikelihoodPolicy<IQVRLinkFunc, IQVRVarianceFunc, IQVRLogLikeFunc, false>{}, *family.fpLink,
        *family.fpVariance, logLike);
}

// The rows of a chunk for the Poisson model under the log link, with the
// means of two records at a time (MCExp::Exp2); the terms of each record are
// then added in record order, as a record-by-record loop adds them. Every
// mean of η on the exponential's fast path comes from MCExp, paired or alone,
// so that which records are paired changes no bit; it is the C library's exp
// (which the link uses) but for the last bit of about one mean in a thousand.
// A record waits for its partner (its row stays as it is until the next row
// has been added: QVRRowPass); one whose η is off the fast path (μ = 0 below
// it, the link's failure above it or at NaN) goes through the link, after the
// one that waits.
//   etaOf(row)            the record's η
//   add(row, eta, mu)     a record with its mean
//   addInvalid()          a record that failed the design matrix's checks
//   addThroughLink(row)   a record whose mean the link forms
template <class ForEachRow, class EtaOf, class Add, class AddInvalid, class AddThroughLink>
[[gnu::always_inline]] inline void ForEachRowWithPairedMeans(const ForEachRow& forEachRow, const EtaOf& etaOf,
                                                             const Add& add, const AddInvalid& addInvalid,
                                                             const AddThroughLink& addThroughLink) {
  const MCExp::Table& table = MCExp::GetTable();
  const QVRSparseRow* waiting = nullptr;
  double waitingEta = 0.0;
  forEachRow([&](const QVRSparseRow& row) __attribute__((always_inline)) {
    if (row.fbInvalid) {
      addInvalid();
      return;
    }
    const double eta = etaOf(row);
    if (!MCExp::IsOnFastPath(eta)) {
      if (waiting != nullptr) add(*waiting, waitingEta, MCExp::ExpFast(waitingEta, table));
      waiting = nullptr;
      addThroughLink(row);
      return;
    }
    if (waiting == nullptr) {
      waiting = &row;
      waitingEta = eta;
      return;
    }
    double muWaiting = 0.0;
    double mu = 0.0;
    MCExp::Exp2(waitingEta, eta, table, muWaiting, mu);
    add(*waiting, waitingEta, muWaiting);
    add(row, eta, mu);
    waiting = nullptr;
  });
  if (waiting != nullptr) add(*waiting, waitingEta, MCExp::ExpFast(waitingEta, table));
}

} // namespace QVRLikelihoodFastPaths
