/*
 * Builds the declaration of one keyword. The name and the accepted words are stored in upper case,
 * so later lookups and messages see one spelling. The main and qualifier sub-descriptors are moved
 * into shared storage that cannot be changed.
 */
#include "host/procedure/parser/ParamDescriptor.h"

#include "host/procedure/parser/ParserStrings.h"

ParamDescriptor::ParamDescriptor(std::string name, ValueKind kind) : fName(GetUpperString(name)), fKind(kind) {}

void ParamDescriptor::addStringValue(std::string word) { fvStringValues.push_back(GetUpperString(word)); }

void ParamDescriptor::addQualifDesc(ParamDescriptor alternative) { fvQualifDescs.push_back(std::move(alternative)); }

void ParamDescriptor::setLowerBoundary(double bound, BoundaryOption option) { fLower = ParamBoundary{bound, option}; }

void ParamDescriptor::setUpperBoundary(double bound, BoundaryOption option) { fUpper = ParamBoundary{bound, option}; }

void ParamDescriptor::setMainDesc(ParamDescriptor main) {
  // Replaces any earlier main descriptor. Copies of this descriptor made before the call keep
  // pointing at the old one.
  fpMain = std::make_shared<const ParamDescriptor>(std::move(main));
}

void ParamDescriptor::setQualifDesc(ParamDescriptor qualifier) {
  fpQualif = std::make_shared<const ParamDescriptor>(std::move(qualifier));
}

std::vector<std::string> ParamDescriptor::AlternativeNames() const {
  std::vector<std::string> names = fvStringValues;
  // Words MLE and NONE with a qualifier alternative NEGBIN give MLE, NONE, NEGBIN, all upper case
  // because both adders store names that way.
  for (const ParamDescriptor& q : fvQualifDescs) names.push_back(q.getName());
  return names;
}
