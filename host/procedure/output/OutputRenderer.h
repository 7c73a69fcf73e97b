// Renderers of the output document. One interface, one class per format:
//
//   text  aligned tables for a terminal (RenderText.h),
//   html  one self-contained page (RenderHtml.h),
//   json  the machine-readable form (RenderJson.h).
//
// Every renderer writes the items in document order and leaves out the
// tables that were destroyed.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string_view>

class OutputDocument;

enum class OutputFormat { Text, Html, Json };

// "text", "html" or "json" (in any case); nothing for another name.
std::optional<OutputFormat> ParseOutputFormat(std::string_view name);

class IOutputRenderer {
 public:
  virtual ~IOutputRenderer() = default;
  virtual void Render(const OutputDocument& document, std::ostream& out) const = 0;
};

std::unique_ptr<IOutputRenderer> MakeOutputRenderer(OutputFormat format);
