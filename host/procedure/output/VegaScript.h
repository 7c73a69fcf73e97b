// Vega, the plotting library that draws the figures of an HTML page: its
// browser bundle (vega.min.js, BSD-3-Clause, licence installed beside the
// documentation as LICENSE.vega), compiled into the library at build time
// from the copy that tools/setup.sh fetched. The page inlines it once.
#pragma once

#include <string_view>

// The bundle's text.
std::string_view VegaScript();
// Its version, e.g. "6.4.0".
std::string_view VegaScriptVersion();
