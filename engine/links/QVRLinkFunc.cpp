/*
 * Builds the link for a code by finding its descriptor and calling that descriptor's factory with
 * the parameter.
 */
#include "engine/links/QVRLinkFunc.h"

#include "engine/links/QVRLinkDescriptor.h"

std::unique_ptr<IQVRLinkFunc> CreateLinkFunc(QVR::LinkType linkType, double parameter) {
  const QVR::LinkDescriptor* link = QVR::FindLink(linkType);
  return link != nullptr ? link->fCreate(parameter) : nullptr;
}
