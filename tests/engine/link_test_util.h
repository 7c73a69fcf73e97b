// Shared helpers of the link tests: calling an operation by name and a
// five-point central difference.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/links/QVRLinkFunc.h"

namespace link_test {

enum class Op { Link, Inverse, D1, D2 };

inline double Call(const IQVRLinkFunc& link, Op op, double x, uint32_t* status) {
  switch (op) {
    case Op::Link: return link.Link(x, status);
    case Op::Inverse: return link.InverseLink(x, status);
    case Op::D1: return link.Derivative(x, status);
    case Op::D2: return link.SecondDerivative(x, status);
  }
  return 0.0;
}

// Five-point central difference of f at x with step h: error O(h^4).
inline double NumericDerivative(const std::function<double(double)>& f, double x, double h) {
  return (-f(x + 2 * h) + 8 * f(x + h) - 8 * f(x - h) + f(x - 2 * h)) / (12 * h);
}

} // namespace link_test
