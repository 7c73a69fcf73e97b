/*
 * Maps a format name, compared without regard to case, to a format, and maps a format to a newly
 * allocated renderer for it.
 */
#include "host/procedure/output/OutputRenderer.h"

#include "host/procedure/parser/ParserStrings.h"
#include "host/procedure/output/RenderHtml.h"
#include "host/procedure/output/RenderJson.h"
#include "host/procedure/output/RenderText.h"

std::optional<OutputFormat> ParseOutputFormat(std::string_view name) {
  if (AreStringsEqualCase(name, "text")) return OutputFormat::Text;
  if (AreStringsEqualCase(name, "html")) return OutputFormat::Html;
  if (AreStringsEqualCase(name, "json")) return OutputFormat::Json;
  return std::nullopt;
}

std::unique_ptr<IOutputRenderer> MakeOutputRenderer(OutputFormat format) {
  switch (format) {
    case OutputFormat::Text: return std::make_unique<TextRenderer>();
    case OutputFormat::Html: return std::make_unique<HtmlRenderer>();
    case OutputFormat::Json: return std::make_unique<JsonRenderer>();
  }
  // Reached only by a value outside the enumeration; the text renderer is the fallback.
  return std::make_unique<TextRenderer>();
}
