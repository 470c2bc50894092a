// Base of every navigation parameter: only objects of this kind travel with a navigation entry and
// into the stored history. It carries no data of its own.
#pragma once

#include "foundation/serialization/Contract.h"

namespace tarvolin::workflow {

class NavigationParameters {
 public:
  virtual ~NavigationParameters() = default;
};

inline void DescribeContract(foundation::serialization::Contract<NavigationParameters>& c) {
  c.Name("NavigationParameters", "DeriziVazoviz.Core.ApplicationNavigation");
}

}  // namespace tarvolin::workflow
