#include "host/math/MCExp.h"

namespace MCExp {

const Table& GetTable() {
  // 2^(j/128) in extended precision (64 significant bits on x86-64, more
  // elsewhere), split into the nearest double and the rest.
  static const Table table = [] {
    Table t{};
    for (int j = 0; j < kTableSize; ++j) {
      const long double exact = std::exp2(static_cast<long double>(j) / kTableSize);
      t.fHead[j] = static_cast<double>(exact);
      t.fTail[j] = static_cast<double>(exact - static_cast<long double>(t.fHead[j]));
    }
    return t;
  }();
  return table;
}

} // namespace MCExp
