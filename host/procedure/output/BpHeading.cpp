/*
 * Grows the output outline; each heading keeps its path of headings and gives it to its tables.
 */
#include "host/procedure/output/BpHeading.h"

#include "host/procedure/output/BpProcedure.h"
#include "host/procedure/output/OutputDocument.h"

BpHeading& BpHeading::Heading(const BpString& text) {
  std::vector<BpString> path = fvPath;
  path.push_back(text);
  // The level is the new path's length, so a child under a two-heading path is level 3.
  fpDocument->AddHeading(text, static_cast<int>(path.size()));
  fvChildren.push_back(std::unique_ptr<BpHeading>(new BpHeading(fpProcedure, fpDocument, std::move(path))));
  return *fvChildren.back();
}

BpPivotTable& BpHeading::PivotTable(std::string_view id, const BpString& title) {
  return fpDocument->AddTable(std::make_unique<BpPivotTable>(id, title, fpProcedure->GetSplit(), fvPath));
}
