// libFuzzer target for the command tokenizer and parser. Each input is the
// text of one command; it is tokenized and parsed against a grammar that uses
// every value kind, and the parsed values are walked the way a procedure does
// (variable lists resolved against a small dictionary, token lists re-read).
// Any crash, sanitizer report, a failure that reports no message (or more
// than one), or a message that is not valid UTF-8 is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/procedure/parser/CommandTokenizer.h"
#include "host/procedure/parser/UniversalParser.h"
#include "host/procedure/parser/VarSpecObj.h"
#include "tests/host_procedure/ParserTestUtil.h"

namespace {

// Every message must be valid UTF-8 (the program writes them into JSON).
bool IsValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

void Walk(const CommandSpec& spec, const VEXA_DataSource& data, ParserMessage& messages, UniversalParser& parser) {
  for (int i = 0; i < spec.getSubComListSize(); ++i) {
    const SubComObj* sub = spec.getSubComObj(i);
    if (const ParamObj* lead = sub->exportParamObj(); lead != nullptr) {
      VarSpecObj dep(data, messages, "the dependent variable", sub->getSubComExtName());
      VarSpecObj factors(data, messages, "a factor", sub->getSubComExtName());
      VarSpecObj covariates(data, messages, "a covariate", sub->getSubComExtName());
      dep.SetAllowQualifiers(true);
      factors.SetAllowQualifiers(true);
      if (dep.ValidateRegrVarList(lead->getTokenList(), factors, covariates)) {
        std::vector<VarSpecObj::QualValue> quals;
        dep.SplitQualValues(quals);
        for (const auto& q : quals) {
          OBS value;
          dep.ValidateCatValue(q.fValue, dep.GetVarIndex(0), value);
        }
        factors.CheckFactAndCovar(covariates);
      }
    }
    for (int k = 0; k < sub->getParamListSize(); ++k) {
      const ParamObj* p = sub->getParamObj(k);
      VarSpecObj vars(data, messages, "a variable", sub->getSubComExtName());
      if (p->getKind() == ValueKind::VarList) vars.ValidateVariables(*p);
      if (p->isTokenList() && p->hasValue()) {
        ParamDescriptor initial("INITIAL", ValueKind::Initial);
        initial.addQualifDesc(ParamDescriptor("NEGBIN", ValueKind::Number));
        std::unique_ptr<ParamObj> reread;
        parser.parseParamTokens(initial, p->getTokenList(), sub->getSubComExtName(), reread);
      }
      SysFileSpec file;
      p->processSysFileSpec(file);
      (void)p->getCrossVarList();
      (void)p->getStringQualList();
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static const CommandDescriptor grammar = parser_test::MakeTestGrammar();
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);

  CollectingMessageSink sink;
  ParserMessage messages(sink);
  messages.SetCommandName("TESTCMD");
  UniversalParser parser(grammar, messages);
  CommandSpec spec;
  const int result = parser.getCommandSpecifications(text, spec);
  // A refused command carries exactly one error; an accepted one none.
  if ((result != 0) != (sink.Entries().size() == 1)) std::abort();
  for (const auto& entry : sink.Entries()) {
    if (!IsValidUtf8(entry.fText)) std::abort();
  }
  if (result == 0) {
    VEXA_DataSource data;
    parser_test::FillTestDictionary(data);
    Walk(spec, data, messages, parser);
    for (const auto& entry : sink.Entries()) {
      if (!IsValidUtf8(entry.fText)) std::abort();
    }
  }
  return 0;
}
