/*
 * Builds the model footnote annotations: Make for the model description, and MakeRedundant for the
 * redundant-parameters note. Both build a message key and its argument vector side by side. Each
 * placeholder number appended to the key is args.size() right after the matching argument is
 * pushed, so ^n always names the nth argument. AddOffset ends both, adding an offset argument only
 * when an offset exists.
 */
#include "frontend/tables/KVLTableModelNote.h"

#include <string>
#include <vector>

#include "engine/settings/QVRSettings.h"
#include "frontend/tables/KVLTableLabels.h"

namespace KVLTableModelNote {
namespace {

bool IsEventsTrials(const QVR::QVRSettings& settings) {
  return settings.GetDepType() == QVR::DependentType::EventsTrials ||
         settings.GetDepType() == QVR::DependentType::EventsConstTrials;
}

std::string TrialsText(const QVR::QVRSettings& settings, const KVLColumnLabels& labels) {
  // With a trials variable the note names it; with constant trials it shows the number.
  if (settings.GetDepType() == QVR::DependentType::EventsTrials) return labels.GetName(settings.GetTrialsIndex());
  return KVLTableLabels::NumberText(settings.GetConstTrials());
}

// Appends " Offset ^n" with the offset as the last argument.
void AddOffset(const QVR::QVRSettings& settings, const KVLColumnLabels& labels, std::string& key,
               std::vector<TextArgument>& args) {
  // OffsetType::None returns before the key changes, so no placeholder is added without an
  // argument.
  switch (settings.GetOffsetType()) {
    case QVR::OffsetType::Variable: args.emplace_back(labels.GetName(settings.GetOffsetIndex())); break;
    case QVR::OffsetType::Value: args.emplace_back(KVLTableLabels::NumberText(settings.GetOffsetValue())); break;
    case QVR::OffsetType::None: return;
  }
  // For example, an events/trials model with a term list has 3 arguments; the offset makes 4 and
  // appends " Offset ^4".
  key += " Offset ^" + std::to_string(args.size());
}

TextArgument TermList(const std::vector<std::string>& terms) {
  std::vector<std::vector<std::string>> elements;
  for (const std::string& term : terms) elements.push_back({term});
  return TextArgument::List(std::move(elements));
}

} // namespace

BpAnnotation Make(const QVR::QVRSettings& settings, const KVLColumnLabels& labels) {
  const std::vector<std::string> terms = KVLTableLabels::ModelTerms(settings, labels);
  std::string key;
  std::vector<TextArgument> args;
  if (IsEventsTrials(settings)) {
    key = "Events ^1 Trials ^2 Model";
    args = {labels.GetName(settings.GetEventsIndex()), TrialsText(settings, labels)};
  } else if (settings.IsBinomialSingle()) {
    // The model is that of the probability of the response category, the
    // category that is not the reference.
    const int32_t response = settings.GetDepRefCat() == 0 ? 1 : 0;
    // GetDepRefCat() of 0 names category 1 as the response, and any other value names category 0.
    key = "Dependent ^1 = ^2 Model";
    args = {labels.GetName(settings.GetDepIndex()), labels.GetCategoryText(settings.GetDepIndex(), response)};
  } else {
    key = "Dependent ^1 Model";
    args = {labels.GetName(settings.GetDepIndex())};
  }
  // A single-binomial model always gets the term list, even an empty one; other models omit it
  // when there are no terms.
  if (!terms.empty() || settings.IsBinomialSingle()) {
    args.push_back(TermList(terms));
    // For example, a plain dependent has 1 argument; the term list makes 2 and appends " [%1:,
    // ^1:]2".
    key += " [%1:, ^1:]" + std::to_string(args.size());
  }
  AddOffset(settings, labels, key, args);
  return BpAnnotation(key, std::move(args));
}

BpAnnotation MakeRedundant(const QVR::QVRSettings& settings, const KVLColumnLabels& labels) {
  std::string key;
  std::vector<TextArgument> args;
  if (IsEventsTrials(settings)) {
    key = "Redundant parameters... Events ^1 Trials ^2 Model";
    args = {labels.GetName(settings.GetEventsIndex()), TrialsText(settings, labels)};
  } else {
    key = "Redundant parameters... Dependent ^1 Model";
    args = {labels.GetName(settings.GetDepIndex())};
  }
  // The redundant-parameters note always carries the term list, even when it is empty.
  args.push_back(TermList(KVLTableLabels::ModelTerms(settings, labels)));
  key += " [%1:, ^1:]" + std::to_string(args.size());
  AddOffset(settings, labels, key, args);
  return BpAnnotation(key, std::move(args));
}

} // namespace KVLTableModelNote
