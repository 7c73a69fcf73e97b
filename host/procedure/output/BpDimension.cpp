/*
 * Builds the category trees of a pivot table and forwards cell writes to it: every node reaches
 * the table through its dimension, and a cell is addressed by the calling category followed by the
 * ones passed. Children are heap-owned by their group, so the returned references survive later
 * appends.
 */
#include "host/procedure/output/BpDimension.h"

#include <array>

#include "host/procedure/output/BpPivotTable.h"

// A dimension passes itself as its own dimension, so this also works on the root.
BpPivotTable& BpNode::GetTable() const { return fpDimension->GetOwnerTable(); }

// ---- BpCategory ----

BpCategory& BpCategory::Note(const BpAnnotation& note) {
  fvNotes.push_back(note);
  return *this;
}

bool BpCategory::Cell(const BpCellText& text) {
  const std::array<const BpCategory*, 1> at{this};
  return GetTable().Cell(at, text);
}

bool BpCategory::Cell(const BpCategory& other, const BpCellText& text) {
  const std::array<const BpCategory*, 2> at{this, &other};
  return GetTable().Cell(at, text);
}

bool BpCategory::Cell(std::initializer_list<const BpCategory*> others, const BpCellText& text) {
  // The address is this category first, then the others in the order given; the table decides
  // whether they name one cell and sets nothing otherwise.
  std::vector<const BpCategory*> at{this};
  at.insert(at.end(), others.begin(), others.end());
  return GetTable().Cell(at, text);
}

bool BpCategory::CellNote(const BpAnnotation& note) {
  const std::array<const BpCategory*, 1> at{this};
  return GetTable().CellNote(at, note);
}

bool BpCategory::CellNote(const BpCategory& other, const BpAnnotation& note) {
  const std::array<const BpCategory*, 2> at{this, &other};
  return GetTable().CellNote(at, note);
}

bool BpCategory::CellNote(std::initializer_list<const BpCategory*> others, const BpAnnotation& note) {
  std::vector<const BpCategory*> at{this};
  at.insert(at.end(), others.begin(), others.end());
  return GetTable().CellNote(at, note);
}

// ---- BpGroup ----

BpGroup& BpGroup::Group(const BpCellText& label) {
  Child child;
  // The new group shares this group's dimension and takes this group as parent; its label is
  // replicated.
  child.fpGroup = std::make_unique<BpGroup>(label, this, fpDimension);
  fvChildren.push_back(std::move(child));
  return *fvChildren.back().fpGroup;
}

BpCategory& BpGroup::Category(const BpCellText& label) {
  Child child;
  child.fpCategory = std::make_unique<BpCategory>(label, this, fpDimension);
  fvChildren.push_back(std::move(child));
  return *fvChildren.back().fpCategory;
}

BpGroup& BpGroup::Note(const BpAnnotation& note) {
  fvNotes.push_back(note);
  return *this;
}

// ---- BpDimension ----

BpDimension& BpDimension::Position(BpPlace place) {
  fPlace = place;
  return *this;
}

BpDimension& BpDimension::Note(const BpAnnotation& note) {
  fvNotes.push_back(note);
  return *this;
}

BpDimension& BpDimension::ShowLabel(bool show) {
  fbShowLabel = show;
  return *this;
}
