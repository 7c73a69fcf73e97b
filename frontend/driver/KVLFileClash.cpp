// Every file the command names must be a different file: the initial values
// are read while the matrix and model files are written. Names are compared
// without regard to letter case, as the host's file system does.
#include <string>
#include <vector>

#include "frontend/command/KVLInterpreters.h"
#include "host/procedure/parser/ParserStrings.h"

namespace KVLInterpret {

bool CheckFileClash(KVLParseState& st) {
  struct NamedFile {
    const char* fLabel;
    std::string fName;
  };
  const KVLValidSpecs& specs = st.fSpecs;
  std::vector<NamedFile> files;
  if (specs.GetInitFile()) files.push_back({"CRITERIA INITIAL", specs.GetInitFile()->GetDocString()});
  if (specs.GetOutfileCorB()) files.push_back({"OUTFILE CORB", specs.GetOutfileCorB()->GetDocString()});
  if (specs.GetOutfileCovB()) files.push_back({"OUTFILE COVB", specs.GetOutfileCovB()->GetDocString()});
  if (!specs.GetOutfileModel().empty()) files.push_back({"OUTFILE MODEL", specs.GetOutfileModel()});
  if (!specs.GetOutfileParameter().empty()) files.push_back({"OUTFILE PARAMETER", specs.GetOutfileParameter()});
  for (std::size_t i = 0; i < files.size(); ++i) {
    for (std::size_t j = i + 1; j < files.size(); ++j) {
      if (GetUpperString(files[i].fName) == GetUpperString(files[j].fName)) {
        st.fMessages.FileTwoSubCom(files[i].fLabel, files[j].fLabel, files[i].fName);
        return false;
      }
    }
  }
  return true;
}

} // namespace KVLInterpret
