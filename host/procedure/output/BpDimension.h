// The categories of a pivot table. A table has dimensions placed in rows,
// columns or layers; a dimension is a tree of groups whose leaves are the
// categories. A cell is addressed by one category of every dimension.
//
// Everything is owned by the table: the references that Group, Category and
// Dimension return stay valid as long as the table lives. Labels, notes and
// cell texts are copied in.
#pragma once

#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

#include "host/procedure/output/BpCellText.h"

class BpPivotTable;
class BpDimension;
class BpGroup;

enum class BpPlace { Row, Column, Layer };

// Label and footnotes shared by groups and categories.
class BpNode {
 public:
  BpNode(const BpNode&) = delete;
  BpNode& operator=(const BpNode&) = delete;
  virtual ~BpNode() = default;

  const BpCellText& GetLabel() const { return *fpLabel; }
  const std::vector<BpAnnotation>& GetNotes() const { return fvNotes; }
  BpGroup* GetParent() const { return fpParent; }
  BpDimension& GetDimension() const { return *fpDimension; }
  BpPivotTable& GetTable() const;

 protected:
  BpNode(const BpCellText& label, BpGroup* parent, BpDimension* dimension)
      : fpLabel(label.Replicate()), fpParent(parent), fpDimension(dimension) {}

  std::unique_ptr<BpCellText> fpLabel;
  std::vector<BpAnnotation> fvNotes;
  BpGroup* fpParent;
  BpDimension* fpDimension;
};

// A leaf of a dimension: a row, column or layer of the table.
class BpCategory final : public BpNode {
 public:
  BpCategory(const BpCellText& label, BpGroup* parent, BpDimension* dimension) : BpNode(label, parent, dimension) {}

  // A footnote on the category's label.
  BpCategory& Note(const BpAnnotation& note);

  // Sets the cell at this category and `others` (one category of each other
  // dimension of the same table, in any order); replaces an earlier text.
  // Returns false, setting nothing, when the categories do not address one
  // cell of the table. The first form is for a table of one dimension.
  bool Cell(const BpCellText& text);
  bool Cell(const BpCategory& other, const BpCellText& text);
  bool Cell(std::initializer_list<const BpCategory*> others, const BpCellText& text);
  // A footnote on that cell (the cell may be empty).
  bool CellNote(const BpAnnotation& note);
  bool CellNote(const BpCategory& other, const BpAnnotation& note);
  bool CellNote(std::initializer_list<const BpCategory*> others, const BpAnnotation& note);
};

// An inner node of a dimension: a labelled group of categories and groups.
class BpGroup : public BpNode {
 public:
  BpGroup(const BpCellText& label, BpGroup* parent, BpDimension* dimension) : BpNode(label, parent, dimension) {}

  // A nested group, or a category, appended after the existing children.
  BpGroup& Group(const BpCellText& label);
  BpGroup& Group(std::string_view key) { return Group(BpString(key)); }
  BpCategory& Category(const BpCellText& label);
  BpCategory& Category(std::string_view key) { return Category(BpString(key)); }

  // A footnote on the group's label.
  BpGroup& Note(const BpAnnotation& note);

  // The children in order; exactly one pointer of each entry is set.
  struct Child {
    std::unique_ptr<BpGroup> fpGroup;
    std::unique_ptr<BpCategory> fpCategory;
  };
  const std::vector<Child>& GetChildren() const { return fvChildren; }

 private:
  std::vector<Child> fvChildren;
};

// A dimension: the root group of a category tree, with its place in the
// table. Its label is not part of the category labels unless ShowLabel is
// set (then it is the outermost label of every category of the dimension);
// the text and HTML renderings show the labels of row dimensions above the
// row labels. A footnote on a dimension is shown with the table's title.
class BpDimension final : public BpGroup {
 public:
  BpDimension(const BpCellText& label, BpPlace place, BpPivotTable* table)
      : BpGroup(label, nullptr, this), fPlace(place), fpTable(table) {}

  BpDimension& Position(BpPlace place);
  BpPlace GetPosition() const { return fPlace; }
  BpDimension& Note(const BpAnnotation& note);
  BpDimension& ShowLabel(bool show = true);
  bool IsLabelShown() const { return fbShowLabel; }

  BpPivotTable& GetOwnerTable() const { return *fpTable; }

 private:
  BpPlace fPlace;
  BpPivotTable* fpTable;
  bool fbShowLabel = false;
};
