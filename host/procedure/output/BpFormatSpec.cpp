/*
 * Builds the number style once; copies of the spec share it.
 */
#include "host/procedure/output/BpFormatSpec.h"

BpFormatSpec::BpFormatSpec(BpFormatKind kind, int decimals)
    : fKind(kind), fDecimals(decimals), fpStyle(MakeBpNumberStyle(kind, decimals)) {}
