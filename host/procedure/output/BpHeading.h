// A node of a procedure's outline: headings nest, and tables are made under
// a heading. The procedure itself (BpProcedure) is the outermost heading.
// A heading shows in the output where it is made; every table made under it
// records the heading path (the JSON rendering lists it as "heading").
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "host/procedure/output/BpCellText.h"
#include "host/procedure/output/BpPivotTable.h"

class BpProcedure;
class OutputDocument;

class BpHeading {
 public:
  BpHeading(const BpHeading&) = delete;
  BpHeading& operator=(const BpHeading&) = delete;
  virtual ~BpHeading() = default;

  // A heading under this one, shown now; owned by this heading.
  BpHeading& Heading(const BpString& text);
  // A table under this heading with the procedure's current split values;
  // owned by the output document.
  BpPivotTable& PivotTable(std::string_view id, const BpString& title);

  // The heading texts from the procedure down to this heading (the
  // procedure's own title not included).
  const std::vector<BpString>& GetPath() const { return fvPath; }

 protected:
  BpHeading(BpProcedure* procedure, OutputDocument* document, std::vector<BpString> path)
      : fpProcedure(procedure), fpDocument(document), fvPath(std::move(path)) {}

  BpProcedure* fpProcedure;
  OutputDocument* fpDocument;

 private:
  std::vector<BpString> fvPath;
  std::vector<std::unique_ptr<BpHeading>> fvChildren;
};
