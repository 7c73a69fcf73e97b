// What the front end knows of a model's variables and of the host
// application, for the PMML document of one split group. The component has
// only record columns and category codes; this record turns them into the
// names, labels, measurement levels and category values a document needs.
//
// A variable is found by its index as the component's settings name it (its
// record column). Its categories are listed in the model's code order: the
// category with code c is fvCategories[c]. Variables that the model uses as
// categories (a binomial or multinomial dependent, factors) carry their
// categories; the others carry none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Measurement levels, with the codes of the host's variable dictionary.
enum class QVRPMMLMeasure : int32_t { Unknown = 0, Continuous = 1, Nominal = 2, Ordinal = 3 };

enum class QVRPMMLDataType : int32_t { None = 0, Numeric = 1, String = 2 };

// A data value as the document writes it ("2", "2.5", "North") with its
// label (empty when it has none).
struct QVRPMMLValue {
  std::string fValue;
  std::string fLabel;
};

struct QVRPMMLVariable {
  int32_t fIndex = -1;
  std::string fName;
  std::string fLabel;
  QVRPMMLMeasure fMeasure = QVRPMMLMeasure::Unknown;
  QVRPMMLDataType fDataType = QVRPMMLDataType::None;
  // Discrete user-missing values, with their labels.
  std::vector<QVRPMMLValue> fvMissingValues;
  // Valid categories in code order, with their labels.
  std::vector<QVRPMMLValue> fvCategories;

  bool IsCategorical() const {
    return fMeasure == QVRPMMLMeasure::Nominal || fMeasure == QVRPMMLMeasure::Ordinal;
  }
  // The value of the category with code `code`, or null when there is none.
  const std::string* CategoryValue(int32_t code) const {
    if (code < 0 || code >= static_cast<int32_t>(fvCategories.size())) return nullptr;
    return &fvCategories[static_cast<size_t>(code)].fValue;
  }
};

class QVRPMMLMetadata {
 public:
  // A later variable of the same index replaces the earlier one.
  void AddVariable(QVRPMMLVariable variable);
  // The variable of an index, or null when there is none.
  const QVRPMMLVariable* FindVariable(int32_t index) const;

  void SetApplication(std::string name, std::string version, std::string copyright);
  const std::string& GetApplicationName() const { return fApplicationName; }
  const std::string& GetApplicationVersion() const { return fApplicationVersion; }
  const std::string& GetCopyright() const { return fCopyright; }

  // UTF-8 (the default) or the host's single-byte code page.
  void SetRecodeUTF8(bool value) { fbRecodeUTF8 = value; }
  bool GetRecodeUTF8() const { return fbRecodeUTF8; }

 private:
  std::string fApplicationName;
  std::string fApplicationVersion;
  std::string fCopyright;
  std::vector<QVRPMMLVariable> fvVariables;
  bool fbRecodeUTF8 = true;
};
