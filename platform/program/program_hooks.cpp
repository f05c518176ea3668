/*
 * Holds the installed hooks in one atomic pointer; release and acquire let other threads see the
 * struct filled in.
 */
#include "platform/program/program_hooks.h"

#include <atomic>

namespace {

constinit std::atomic<const ProgramHooks*> installed{nullptr};

}  // namespace

void set_program_hooks(const ProgramHooks* hooks) { installed.store(hooks, std::memory_order_release); }

const ProgramHooks* program_hooks() { return installed.load(std::memory_order_acquire); }
