#include "gee/subjects/IGEENumSubject.h"

#include <algorithm>

#include "engine/QVRSettings.h"

IGEENumSubject::IGEENumSubject(const QVR::QVRSettings& settings)
    : fvSubjects(settings.GetSubjects()),
      fvWithinSubjects(settings.GetWithinSubjects()),
      fFreqWeightIndex(settings.GetFreqWeightIndex()) {}

void IGEENumSubject::Finalize() {
  if (fbFinalized) return;
  fbFinalized = true;
  const std::vector<int32_t> sizes = ClusterSizes();
  fNSubjects = static_cast<int32_t>(sizes.size());
  if (sizes.empty()) return;
  const auto [lo, hi] = std::minmax_element(sizes.begin(), sizes.end());
  fMinClusterSize = *lo;
  fMaxClusterSize = *hi;
}

void GEENumSubjSorted::AddRecord(const std::vector<int32_t>& subjectKey, const std::vector<int32_t>& withinKey,
                                 double weight) {
  fvCurrentSubject = subjectKey;
  fvCurrentWithin = withinKey;
  fCurrentWeight = weight;
  const auto [it, inserted] = fSubjects.try_emplace(subjectKey);
  Entry& entry = it->second;
  if (inserted) {
    entry.fWeight = weight;
    entry.fOrder = static_cast<int32_t>(fSubjects.size()) - 1;
  } else if (Differ(entry.fWeight, weight)) {
    fbWeightConflict = true;
  }
  ++entry.fCount;
  if (withinKey.empty()) return;
  fvKeyScratch = subjectKey;
  fvKeyScratch.insert(fvKeyScratch.end(), withinKey.begin(), withinKey.end());
  if (!fDuplicateKeys.insert(fvKeyScratch).second) fbDuplicate = true;
}

std::vector<int32_t> GEENumSubjSorted::ClusterSizes() const {
  std::vector<int32_t> sizes(fSubjects.size(), 0);
  for (const auto& [key, entry] : fSubjects) sizes[static_cast<size_t>(entry.fOrder)] = entry.fCount;
  return sizes;
}

void GEENumSubjUnSorted::AddRecord(const std::vector<int32_t>& subjectKey, const std::vector<int32_t>& withinKey,
                                   double weight) {
  fvCurrentSubject = subjectKey;
  fvCurrentWithin = withinKey;
  fCurrentWeight = weight;
  if (!fvCounts.empty() && subjectKey == fvPreviousKey) {
    ++fvCounts.back();
    if (Differ(fPreviousWeight, weight)) fbWeightConflict = true;
  } else {
    fvCounts.push_back(1);
    fvPreviousKey = subjectKey;
    fPreviousWeight = weight;
    fDuplicateKeys.clear();
  }
  if (!withinKey.empty() && !fDuplicateKeys.insert(withinKey).second) fbDuplicate = true;
}

std::unique_ptr<IGEENumSubject> CreateNumSubject(const QVR::QVRSettings& settings) {
  if (settings.GetSorted()) return std::make_unique<GEENumSubjSorted>(settings);
  return std::make_unique<GEENumSubjUnSorted>(settings);
}
