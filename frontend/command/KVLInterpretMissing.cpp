// MISSING: whether user-missing values of factors are valid categories.
#include "frontend/command/KVLInterpreters.h"

namespace KVLInterpret {

bool Missing(const SubComObj& sub, KVLParseState& st) {
  if (const ParamObj* p = sub.getParamObj("CLASSMISSING")) {
    st.fSpecs.SetIncludeUserMissing(p->getStringOrLiteral() == "INCLUDE");
  }
  return true;
}

} // namespace KVLInterpret
