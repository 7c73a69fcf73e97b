// The Boost.Math error policy of the math layer: no error ever throws. Domain
// and pole errors give NaN, overflow gives infinity, and the wrappers
// (MCDistFun, MCMathFun) turn every non-finite outcome into the
// system-missing value. Internal to host/math.
#pragma once

#include <boost/math/policies/policy.hpp>

namespace MCBoostPolicy {

using NoThrow = boost::math::policies::policy<
    boost::math::policies::domain_error<boost::math::policies::ignore_error>,
    boost::math::policies::pole_error<boost::math::policies::ignore_error>,
    boost::math::policies::overflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::underflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::denorm_error<boost::math::policies::ignore_error>,
    boost::math::policies::evaluation_error<boost::math::policies::ignore_error>,
    boost::math::policies::rounding_error<boost::math::policies::ignore_error>,
    boost::math::policies::indeterminate_result_error<boost::math::policies::ignore_error>>;

} // namespace MCBoostPolicy
