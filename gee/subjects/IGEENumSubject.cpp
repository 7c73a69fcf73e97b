/*
 * Counts the first pass's subjects under two strategies: one gathers records by key in a hash map
 * wherever they stand, the other counts runs of consecutive equal keys. Both take one AddRecord
 * call per valid record. Finalize then reads ClusterSizes once to set the subject count and the
 * smallest and largest cluster.
 */
#include "gee/subjects/IGEENumSubject.h"

#include <algorithm>

#include "engine/settings/QVRSettings.h"

IGEENumSubject::IGEENumSubject(const QVR::QVRSettings& settings) : fFreqWeightIndex(settings.GetFreqWeightIndex()) {}

void IGEENumSubject::Finalize() {
  if (fbFinalized) return;
  fbFinalized = true;
  const std::vector<int32_t> sizes = ClusterSizes();
  fNSubjects = static_cast<int32_t>(sizes.size());
  // With no records, both cluster sizes stay 0.
  if (sizes.empty()) return;
  const auto [lo, hi] = std::minmax_element(sizes.begin(), sizes.end());
  fMinClusterSize = *lo;
  fMaxClusterSize = *hi;
}

void GEENumSubjSorted::AddRecord(const std::vector<int32_t>& subjectKey, const std::vector<int32_t>& withinKey,
                                 double weight) {
  // Records of the current run skip the map lookup; only a change of key touches fSubjects.
  if (fpRun == nullptr || subjectKey != fvRunKey) {
    // A new run: a new subject, or one that comes back with its earlier keys.
    const auto [it, inserted] = fSubjects.try_emplace(subjectKey);
    fpRun = &it->second;
    fvRunKey = subjectKey;
    fDuplicateKeys.clear();
    if (inserted) {
      fpRun->fWeight = weight;
      // The map size minus one is the order of first appearance, which ClusterSizes uses as the
      // slot.
      fpRun->fOrder = static_cast<int32_t>(fSubjects.size()) - 1;
    } else {
      fbReturning = true;
      const size_t w = withinKey.size();
      // The stored keys are cut into chunks of the current key length w. Example: fvWithin (1, 2,
      // 3, 4) with w = 2 gives (1, 2) and (3, 4). Requiring w > 0 keeps an empty key from looping.
      for (size_t k = 0; w > 0 && k + w <= fpRun->fvWithin.size(); k += w) {
        fvKeyScratch.assign(fpRun->fvWithin.begin() + static_cast<std::ptrdiff_t>(k),
                            fpRun->fvWithin.begin() + static_cast<std::ptrdiff_t>(k + w));
        fDuplicateKeys.insert(fvKeyScratch);
      }
    }
  }
  Entry& entry = *fpRun;
  // Each later record is compared with the weight of the subject's first record.
  if (entry.fCount > 0 && Differ(entry.fWeight, weight)) fbWeightConflict = true;
  ++entry.fCount;
  if (withinKey.empty()) return;
  if (!fDuplicateKeys.insert(withinKey).second) fbDuplicate = true;
  entry.fvWithin.insert(entry.fvWithin.end(), withinKey.begin(), withinKey.end());
}

std::vector<int32_t> GEENumSubjSorted::ClusterSizes() const {
  std::vector<int32_t> sizes(fSubjects.size(), 0);
  for (const auto& [key, entry] : fSubjects) sizes[static_cast<size_t>(entry.fOrder)] = entry.fCount;
  return sizes;
}

void GEENumSubjUnSorted::AddRecord(const std::vector<int32_t>& subjectKey, const std::vector<int32_t>& withinKey,
                                   double weight) {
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
