/*
 * Turns a BpPivotTable into a RenderedTable: the plain texts are copied first, then the two axes
 * are laid out and the rows filled. For each dimension, an axis collects the leaves of its
 * category tree with their node paths, and MakeAxis chooses which combinations of leaves are
 * shown. One FootnoteNumbers is shared by the title, the LabelCache and the cells, so the order in
 * which LayOutTable asks for labels and notes fixes the footnote numbers. The footnote texts are
 * moved out last, which spends the numbering object.
 */
#include "host/procedure/output/RenderedTable.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

// A category with the nodes of its path, outermost first.
struct Leaf {
  const BpCategory* fpCategory;
  std::vector<const BpNode*> fvNodes;
};

// Depth-first walk in which prefix holds the groups from the root down to the current group, and
// each category gets a copy of prefix plus itself; the push and pop around the recursion leave
// prefix unchanged for the next sibling. Example: a group G holding categories x and y yields the
// paths [G, x] and [G, y].
void CollectLeaves(const BpGroup& group, std::vector<const BpNode*>& prefix, std::vector<Leaf>& out) {
  for (const BpGroup::Child& child : group.GetChildren()) {
    if (child.fpCategory) {
      std::vector<const BpNode*> nodes = prefix;
      nodes.push_back(child.fpCategory.get());
      out.push_back(Leaf{child.fpCategory.get(), std::move(nodes)});
    } else {
      prefix.push_back(child.fpGroup.get());
      CollectLeaves(*child.fpGroup, prefix, out);
      prefix.pop_back();
    }
  }
}

std::vector<Leaf> LeavesOf(const BpDimension& dimension) {
  std::vector<Leaf> leaves;
  std::vector<const BpNode*> prefix;
  // The dimension node leads every path only when its label is shown; otherwise its label becomes
  // the stub header text.
  if (dimension.IsLabelShown()) prefix.push_back(&dimension);
  CollectLeaves(dimension, prefix, leaves);
  return leaves;
}

// One axis: its dimensions (table indices) and its combinations, each a
// vector of leaf indices (one per dimension of the axis).
struct Axis {
  std::vector<int> fvDims;
  std::vector<std::vector<Leaf>> fvLeaves;
  std::vector<std::vector<std::size_t>> fvCombos;
};

// With no dimensions the axis gets one empty combination, so it still yields one row or column;
// with one dimension every leaf is a combination, even one without cells.
Axis MakeAxis(const BpPivotTable& table, std::vector<int> dims) {
  Axis axis;
  axis.fvDims = std::move(dims);
  for (int d : axis.fvDims) axis.fvLeaves.push_back(LeavesOf(table.GetDimension(d)));
  const std::size_t n = axis.fvDims.size();
  if (n == 0) {
    axis.fvCombos.push_back({});
  } else if (n == 1) {
    for (std::size_t i = 0; i < axis.fvLeaves[0].size(); ++i) axis.fvCombos.push_back({i});
  } else {
    // Only the combinations that hold something, in the order of the leaves.
    std::vector<std::map<const BpCategory*, std::size_t>> position(n);
    // Maps each category to its leaf index per dimension, so a cell key can be turned into a
    // combination.
    for (std::size_t a = 0; a < n; ++a) {
      for (std::size_t i = 0; i < axis.fvLeaves[a].size(); ++i) position[a][axis.fvLeaves[a][i].fpCategory] = i;
    }
    std::set<std::vector<std::size_t>> used;
    for (const auto& [key, entry] : table.GetCells()) {
      // Keys of the wrong length are skipped, so indexing a key by dimension index stays in range.
      if (key.size() != static_cast<std::size_t>(table.GetDimensionCount())) continue;
      std::vector<std::size_t> combo(n);
      bool complete = true;
      for (std::size_t a = 0; a < n && complete; ++a) {
        const auto it = position[a].find(key[static_cast<std::size_t>(axis.fvDims[a])]);
        complete = it != position[a].end();
        if (complete) combo[a] = it->second;
      }
      // A key whose category is not a leaf of this axis is dropped; the set removes duplicates and
      // orders combinations lexicographically, which is leaf order with the outer dimension first.
      if (complete) used.insert(std::move(combo));
    }
    axis.fvCombos.assign(used.begin(), used.end());
  }
  return axis;
}

class FootnoteNumbers {
 public:
  // The first occurrence of a text gets the next number, and a repeat gets the existing one: "A",
  // "B", "A" give 0, 1, 0.
  int Number(const std::string& text) {
    const auto [it, added] = fIndex.try_emplace(text, static_cast<int>(fvTexts.size()));
    if (added) fvTexts.push_back(text);
    return it->second;
  }
  // Numbers one note list in order, and a number repeated within the list is kept once.
  std::vector<int> Numbers(const std::vector<BpAnnotation>& notes, const ITextCatalogue* catalogue) {
    std::vector<int> out;
    for (const BpAnnotation& n : notes) {
      const int k = Number(n.Text(catalogue));
      if (std::find(out.begin(), out.end(), k) == out.end()) out.push_back(k);
    }
    return out;
  }
  // Rvalue-qualified because it moves the texts out; later numbering would start from an emptied
  // list.
  std::vector<std::string> Texts() && { return std::move(fvTexts); }

 private:
  std::map<std::string, int> fIndex;
  std::vector<std::string> fvTexts;
};

// Resolves each node's label once, numbering its notes when it is first met.
class LabelCache {
 public:
  LabelCache(const ITextCatalogue* catalogue, FootnoteNumbers& notes) : fpCatalogue(catalogue), fNotes(notes) {}

  // Only the first request resolves the label and numbers its notes, so a node's notes keep the
  // numbers from where it was first met; later calls return a copy.
  RenderedLabel Get(const BpNode* node) {
    const auto it = fCache.find(node);
    if (it != fCache.end()) return it->second;
    RenderedLabel label;
    label.fText = node->GetLabel().Resolve(fpCatalogue).fText;
    label.fpNode = node;
    // A dimension's notes go with the title.
    if (node != &node->GetDimension()) label.fvNotes = fNotes.Numbers(node->GetNotes(), fpCatalogue);
    return fCache.emplace(node, std::move(label)).first->second;
  }

 private:
  const ITextCatalogue* fpCatalogue;
  FootnoteNumbers& fNotes;
  std::map<const BpNode*, RenderedLabel> fCache;
};

} // namespace

std::vector<RenderedLabel> RenderedPath::Flat() const {
  std::vector<RenderedLabel> out;
  for (const auto& segment : fvSegments) out.insert(out.end(), segment.begin(), segment.end());
  return out;
}

// Bijective base 26, with the last letter put in first: 27 gives 'b', then k = 0 gives 'a', then k
// = -1 stops, so the result is "ab". A negative index is clamped to "a".
std::string FootnoteMarker(int index) {
  std::string marker;
  int k = std::max(index, 0);
  do {
    marker.insert(marker.begin(), static_cast<char>('a' + k % 26));
    k = k / 26 - 1;
  } while (k >= 0);
  return marker;
}

RenderedTable LayOutTable(const BpPivotTable& table, const ITextCatalogue* catalogue) {
  RenderedTable out;
  out.fId = table.GetId();
  out.fTitle = table.GetTitle().Text(catalogue);
  for (const BpString& h : table.GetHeadings()) out.fvHeadings.push_back(h.Text(catalogue));
  out.fvSplit = table.GetSplit();
  for (const BpString& c : table.GetCaptions()) out.fvCaptions.push_back(c.Text(catalogue));
  out.fMinDataColumnWidth = table.GetMinDataColumnWidth();

  FootnoteNumbers notes;
  LabelCache labels(catalogue, notes);

  // Title: the table's notes, then the dimensions'.
  out.fvTitleNotes = notes.Numbers(table.GetNotes(), catalogue);
  // Dimension notes join the title's markers without repeating a number the table's notes already
  // gave.
  for (int d = 0; d < table.GetDimensionCount(); ++d) {
    for (int k : notes.Numbers(table.GetDimension(d).GetNotes(), catalogue)) {
      if (std::find(out.fvTitleNotes.begin(), out.fvTitleNotes.end(), k) == out.fvTitleNotes.end()) {
        out.fvTitleNotes.push_back(k);
      }
    }
  }

  std::vector<int> rowDims;
  std::vector<int> columnDims;
  // Layer dimensions come first and then row dimensions, each in table order, so the layers become
  // the outermost row labels.
  for (const BpPlace place : {BpPlace::Layer, BpPlace::Row}) {
    for (int d = 0; d < table.GetDimensionCount(); ++d) {
      if (table.GetDimension(d).GetPosition() == place) rowDims.push_back(d);
    }
  }
  for (int d = 0; d < table.GetDimensionCount(); ++d) {
    if (table.GetDimension(d).GetPosition() == BpPlace::Column) columnDims.push_back(d);
  }
  const Axis rows = MakeAxis(table, rowDims);
  const Axis columns = MakeAxis(table, columnDims);

  // Depth of each dimension's paths over the combinations shown.
  auto depths = [](const Axis& axis) {
    // A depth never goes below 1, so every dimension takes at least one header level or stub
    // column.
    std::vector<int> depth(axis.fvDims.size(), 1);
    for (const auto& combo : axis.fvCombos) {
      for (std::size_t a = 0; a < combo.size(); ++a) {
        depth[a] = std::max(depth[a], static_cast<int>(axis.fvLeaves[a][combo[a]].fvNodes.size()));
      }
    }
    return depth;
  };
  const std::vector<int> columnDepth = depths(columns);
  const std::vector<int> rowDepth = depths(rows);

  // Column labels, numbered level by level.
  std::vector<int> columnOffset(columnDepth.size(), 0);
  // Offsets are running sums of the depths: depths 2 and 1 give offsets 0 and 2, and three header
  // levels.
  for (std::size_t a = 1; a < columnDepth.size(); ++a) columnOffset[a] = columnOffset[a - 1] + columnDepth[a - 1];
  for (int depth : columnDepth) out.fNHeaderLevels += depth;
  // A group at position j goes to level offset + j, and the path's last node goes to the
  // dimension's last level. Example: with depth 3, the path [G, x] puts G on offset + 0 and x on
  // offset + 2.
  auto levelOf = [&](std::size_t a, std::size_t j, std::size_t k) {
    return columnOffset[a] + (j + 1 < k ? static_cast<int>(j) : columnDepth[a] - 1);
  };
  // A pass that only fetches labels, top level first, so column notes are numbered level by level;
  // the cache keeps the results for the next loop.
  for (int level = 0; level < out.fNHeaderLevels; ++level) {
    for (const auto& combo : columns.fvCombos) {
      for (std::size_t a = 0; a < combo.size(); ++a) {
        const auto& nodes = columns.fvLeaves[a][combo[a]].fvNodes;
        for (std::size_t j = 0; j < nodes.size(); ++j) {
          if (levelOf(a, j, nodes.size()) == level) labels.Get(nodes[j]);
        }
      }
    }
  }
  for (const auto& combo : columns.fvCombos) {
    RenderedPath path;
    for (std::size_t a = 0; a < combo.size(); ++a) {
      const auto& nodes = columns.fvLeaves[a][combo[a]].fvNodes;
      std::vector<RenderedLabel> segment;
      for (std::size_t j = 0; j < nodes.size(); ++j) {
        RenderedLabel label = labels.Get(nodes[j]);
        label.fLevel = levelOf(a, j, nodes.size());
        segment.push_back(std::move(label));
      }
      path.fvSegments.push_back(std::move(segment));
    }
    out.fvColumns.push_back(std::move(path));
  }
  // Each flag is set while the cells are filled.
  out.fvNumericColumns.assign(out.fvColumns.size(), false);

  // Stub columns of the row dimensions and their headers.
  std::vector<int> rowOffset(rowDepth.size(), 0);
  for (std::size_t a = 1; a < rowDepth.size(); ++a) rowOffset[a] = rowOffset[a - 1] + rowDepth[a - 1];
  for (int depth : rowDepth) out.fNStubColumns += depth;
  for (std::size_t a = 0; a < rows.fvDims.size(); ++a) {
    const BpDimension& dimension = table.GetDimension(rows.fvDims[a]);
    RenderedStubHeader header;
    if (!dimension.IsLabelShown()) header.fText = dimension.GetLabel().Resolve(catalogue).fText;
    header.fStart = rowOffset[a];
    header.fSpan = rowDepth[a];
    out.fvStubHeaders.push_back(std::move(header));
  }

  // Rows: labels, then cells, in reading order.
  BpPivotTable::CellKey key(static_cast<std::size_t>(table.GetDimensionCount()), nullptr);
  for (const auto& rowCombo : rows.fvCombos) {
    RenderedRow row;
    for (std::size_t a = 0; a < rowCombo.size(); ++a) {
      const Leaf& leaf = rows.fvLeaves[a][rowCombo[a]];
      key[static_cast<std::size_t>(rows.fvDims[a])] = leaf.fpCategory;
      std::vector<RenderedLabel> segment;
      const std::size_t k = leaf.fvNodes.size();
      for (std::size_t j = 0; j < k; ++j) {
        RenderedLabel label = labels.Get(leaf.fvNodes[j]);
        label.fLevel = rowOffset[a] + static_cast<int>(j);
        // The last node spans the remaining stub columns of its dimension: with depth 3, the path
        // [G, x] gives x level offset + 1 and span 2.
        label.fSpan = j + 1 < k ? 1 : rowDepth[a] - static_cast<int>(j);
        segment.push_back(std::move(label));
      }
      row.fPath.fvSegments.push_back(std::move(segment));
    }
    for (std::size_t c = 0; c < columns.fvCombos.size(); ++c) {
      const auto& columnCombo = columns.fvCombos[c];
      for (std::size_t a = 0; a < columnCombo.size(); ++a) {
        key[static_cast<std::size_t>(columns.fvDims[a])] = columns.fvLeaves[a][columnCombo[a]].fpCategory;
      }
      RenderedCell cell;
      // A missing cell stays Empty with no notes; an entry without text stays Empty but keeps its
      // notes.
      if (const BpPivotTable::CellEntry* entry = table.FindCell(key)) {
        if (entry->fpText) {
          const BpResolvedText text = entry->fpText->Resolve(catalogue);
          cell.fKind = text.fbNumeric ? RenderedCell::Kind::Number : RenderedCell::Kind::Text;
          cell.fValue = text.fValue;
          cell.fText = text.fText;
          // One numeric cell is enough to mark its whole column numeric.
          if (text.fbNumeric) out.fvNumericColumns[c] = true;
        }
        cell.fvNotes = notes.Numbers(entry->fvNotes, catalogue);
      }
      row.fvCells.push_back(std::move(cell));
    }
    out.fvRows.push_back(std::move(row));
  }

  // Done last, after every label and cell has been numbered.
  out.fvFootnotes = std::move(notes).Texts();
  return out;
}
