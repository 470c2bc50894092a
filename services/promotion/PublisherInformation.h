// PublisherInformation: the device identity the publisher's applications share through the file
// "PublisherInfo" of the publisher cache folder "InstalledApplications": the device id and the list of
// the publisher's applications installed here, as the toolkit's JsonSerializer stores them. This
// application reads the list and writes it back as it found it; it adds no entry of its own.
#pragma once

#include <string>
#include <vector>

#include "foundation/serialization/Contract.h"
#include "platform/core/DateTime.h"
#include "platform/core/Guid.h"

namespace tarvolin::services::promotion {

struct InstalledApplication {
  std::string PackageFamilyName;
  platform::DateTime LastStartDate;
};

// Data-contract JSON lists members by name, so the stored order is alphabetical.
inline void DescribeContract(foundation::serialization::Contract<InstalledApplication>& c) {
  c.Name("InstalledApplication", "PromotionService.Models")
      .Field("LastStartDate", &InstalledApplication::LastStartDate)
      .Field("PackageFamilyName", &InstalledApplication::PackageFamilyName);
}

struct PublisherInformation {
  /// All zeros until an identity is chosen.
  platform::Guid DeviceId;
  std::vector<InstalledApplication> InstalledApplications;
};

inline void DescribeContract(foundation::serialization::Contract<PublisherInformation>& c) {
  c.Name("PublisherInformation", "PromotionService.Models")
      .Field("DeviceId", &PublisherInformation::DeviceId)
      .Field("InstalledApplications", &PublisherInformation::InstalledApplications);
}

}  // namespace tarvolin::services::promotion
