/*
 * Collects a message's arguments in call order, keeping an open sublist apart until it is closed;
 * misuse flips the well-formed flag and leaves the message as it was.
 */
#include "host/procedure/output/BpComposite.h"

bool BpComposite::Accepting() {
  // Any call after Finish is refused and counts as misuse.
  if (fbFinished) fbWellFormed = false;
  return !fbFinished;
}

void BpComposite::CloseSublist() {
  fvArgs.push_back(TextArgument::List(std::move(fvOpenList)));
  // Cleared after the move so the next sublist starts empty.
  fvOpenList.clear();
  fbInSublist = false;
}

BpComposite& BpComposite::Add(std::string_view text) {
  if (!Accepting()) return *this;
  if (fbInSublist) {
    fvOpenList.push_back({std::string(text)});
  } else {
    fvArgs.emplace_back(text);
  }
  return *this;
}

BpComposite& BpComposite::Add(std::initializer_list<std::string_view> fields) {
  if (!Accepting()) return *this;
  if (fbInSublist) {
    std::vector<std::string> element;
    for (std::string_view f : fields) element.emplace_back(f);
    fvOpenList.push_back(std::move(element));
  } else {
    for (std::string_view f : fields) fvArgs.emplace_back(f);
  }
  return *this;
}

BpComposite& BpComposite::Sublist() {
  if (!Accepting()) return *this;
  if (fbInSublist) {
    fbWellFormed = false;
    return *this;
  }
  fbInSublist = true;
  return *this;
}

BpComposite& BpComposite::EndSublist() {
  if (!Accepting()) return *this;
  if (!fbInSublist) {
    fbWellFormed = false;
    return *this;
  }
  CloseSublist();
  return *this;
}

BpComposite& BpComposite::SplitList(const std::vector<BpSplitValue>& split) {
  if (!Accepting()) return *this;
  // A split list inside an open sublist closes it first, so the sublist keeps its place before the
  // split values.
  if (fbInSublist) {
    fbWellFormed = false;
    CloseSublist();
  }
  fvArgs.push_back(SplitListArgument(split));
  return *this;
}

BpComposite& BpComposite::Finish() {
  // A repeated Finish is not a misuse.
  if (fbFinished) return *this;
  if (fbInSublist) CloseSublist();
  fbFinished = true;
  return *this;
}

std::string BpComposite::Text(const ITextCatalogue* catalogue) const {
  // Works on a copy so an unfinished message can be shown without being closed.
  std::vector<TextArgument> args = fvArgs;
  if (fbInSublist) args.push_back(TextArgument::List(fvOpenList));
  return FormatText(catalogue != nullptr ? catalogue->LookUp(fKey) : fKey, args);
}
