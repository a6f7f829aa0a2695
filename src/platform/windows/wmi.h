// WMI through COM (IWbemLocator / IWbemServices). COM is initialised for each calling thread, which keeps
// one connection per namespace for its lifetime.
#pragma once

#include <string>

#include "platform/host.h"

namespace pexlo::platform::windows {

// Whether the calling thread can connect to root\cimv2.
bool wmi_connectable();

// Runs a WQL query; every property of every instance becomes a value of the record types.
WmiResult wmi_query(const std::string& wmi_namespace, const std::string& wql);

// Releases the calling thread's connections; due before that thread leaves a COM apartment it joined
// itself, since they belong to it.
void release_thread_connections();

}  // namespace pexlo::platform::windows
