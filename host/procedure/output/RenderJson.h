// The JSON rendering, the stable machine-readable form of the output:
//
//   {"output": [
//     {"kind": "message", "level": "error" | "warning" | "note", "text": "..."},
//     {"kind": "table", "id": "...", "title": "...",
//      "split": [{"variable": "region", "value": "North"}] or null,
//      "columns": [["B"], ["95% Wald Confidence Interval", "Lower"], ...],
//      "rows": [{"labels": ["Parameter", "(Intercept)"], "cells": [1.25, null, "text"]}, ...],
//      "footnotes": ["..."], "caption": "..." or null}, ...]}
//
// Numbers are full doubles written to round-trip exactly; the system-missing
// value, an empty cell and a value that is not finite are null; text cells
// are strings. Layer dimensions lead the row labels (RenderedTable.h).
// Beside the fixed fields a table may carry
//   "heading": ["...", ...]   the outline headings it sits under;
//   "notes": {"title": [0], "columns": [[[], [1]], ...]}   footnote numbers
//             (0-based into "footnotes") on the title and on each column label;
// and a row "notes": {"labels": [[...], ...], "cells": [[...], ...]}. These
// appear only when not empty. Procedure titles and headings are no items of
// their own. Text that is not valid UTF-8 has its bad bytes replaced by U+FFFD.
#pragma once

#include <string>

#include "host/procedure/output/OutputRenderer.h"

class JsonRenderer final : public IOutputRenderer {
 public:
  void Render(const OutputDocument& document, std::ostream& out) const override;
};

// The document as one JSON text (without a final newline).
std::string RenderDocumentJson(const OutputDocument& document);
