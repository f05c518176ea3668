/*
 * Holds the installed watch in one atomic pointer, stored with release and loaded with acquire;
 * null until set.
 */
#include "platform/program/program_watch.h"

#include <atomic>

namespace {

constinit std::atomic<const ProgramWatch*> installed{nullptr};

}  // namespace

void set_program_watch(const ProgramWatch* watch) { installed.store(watch, std::memory_order_release); }

const ProgramWatch* program_watch() { return installed.load(std::memory_order_acquire); }
