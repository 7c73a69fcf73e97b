// OUTFILE: the matrix data set of the estimates (covariances or correlations)
// and the model file.
#include "frontend/command/KVLInterpreters.h"
#include "host/procedure/parser/ParserStrings.h"

namespace KVLInterpret {
namespace {

constexpr const char* kSubCom = "OUTFILE";

// The matrix data set has the columns RowType_ and VarName_; a split variable
// of either name would collide with them.
bool CheckMatrixColumns(KVLParseState& st) {
  for (const int s : st.fHost.fvSplitVars) {
    const std::string& name = st.VarName(s);
    if (AreVarNamesEqualCase(name, "RowType_") || AreVarNamesEqualCase(name, "VarName_")) {
      st.fMessages.GenericError("Special variable ^1 or ^2 conflicts with split variable ...", "RowType_",
                                "VarName_");
      return false;
    }
  }
  return true;
}

// The model file's path; empty when the host cannot take a model file now.
std::string ModelFilePath(const ParamObj& p, KVLParseState& st) {
  if (!st.fHost.fbCanExportPMML) {
    st.fMessages.GenericWarning("Parameter ^1 is ignored when ensembele is on, subcommand ^2...",
                                p.getParamName(), kSubCom);
    return {};
  }
  return p.getFilePath();
}

} // namespace

bool Outfile(const SubComObj& sub, KVLParseState& st) {
  const ParamObj* covb = sub.getParamObj("COVB");
  const ParamObj* corb = sub.getParamObj("CORB");
  const ParamObj* model = sub.getParamObj("MODEL");
  const ParamObj* parameter = sub.getParamObj("PARAMETER");
  if (covb != nullptr && corb != nullptr) {
    st.fMessages.ParamExclusive("COVB", "CORB", kSubCom);
    return false;
  }
  if (model != nullptr && parameter != nullptr) {
    st.fMessages.ParamExclusive("MODEL", "PARAMETER", kSubCom);
    return false;
  }
  if (const ParamObj* matrix = covb != nullptr ? covb : corb) {
    if (!CheckMatrixColumns(st)) return false;
    SysFileSpec file;
    matrix->processSysFileSpec(file);
    if (covb != nullptr) {
      st.fSpecs.SetOutfileCovB(file);
    } else {
      st.fSpecs.SetOutfileCorB(file);
    }
  }
  if (model != nullptr) st.fSpecs.SetOutfileModel(ModelFilePath(*model, st));
  if (parameter != nullptr) st.fSpecs.SetOutfileParameter(ModelFilePath(*parameter, st));
  return true;
}

} // namespace KVLInterpret
