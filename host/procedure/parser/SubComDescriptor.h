// The declaration of one subcommand: its name (upper case; empty for the
// leading specification of kind Leading), its kind, its keywords, and
// optionally a leading unnamed value written before any keyword
// (setExportParamDesc: MODEL's effect list, or the command's leading variable
// specification). A subcommand may be allowed to be empty (written with no
// keyword at all) and to be given more than once.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/procedure/parser/GrammarCodes.h"
#include "host/procedure/parser/ParamDescriptor.h"

class SubComDescriptor {
 public:
  SubComDescriptor(std::string name, SubComKind kind);

  void addParamDesc(ParamDescriptor param);
  void allowSubComEmpty(bool allow = true) { fbEmptyAllowed = allow; }
  void allowSubComRepeat(bool allow = true) { fbRepeatAllowed = allow; }
  void setExportParamDesc(ParamDescriptor param);

  const std::string& getName() const { return fName; }
  SubComKind getKind() const { return fKind; }
  const std::vector<ParamDescriptor>& getParamDescs() const { return fvParams; }
  const ParamDescriptor* getExportParamDesc() const { return fExport ? &*fExport : nullptr; }
  bool isEmptyAllowed() const { return fbEmptyAllowed; }
  bool isRepeatAllowed() const { return fbRepeatAllowed; }
  // The declared keyword with exactly this name (case ignored), or nullptr.
  const ParamDescriptor* findParamDesc(std::string_view name) const;
  std::vector<std::string> KeywordNames() const;

 private:
  std::string fName;
  SubComKind fKind;
  std::vector<ParamDescriptor> fvParams;
  std::optional<ParamDescriptor> fExport;
  bool fbEmptyAllowed = false;
  bool fbRepeatAllowed = false;
};
