/*
 * The base class's virtual destructor, defined out of line.
 */
#include "inference/QVRInferenceBase.h"

QVRInferenceBase::~QVRInferenceBase() = default;
