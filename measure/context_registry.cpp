/*
 * Keeps the process-wide list of measure contexts and governs their lifetime. ContextCall locks a
 * context and counts the calls running on it. Unregistering only removes the context from the list
 * and marks it; the last ContextCall to end on a marked context deletes it, after releasing its
 * lock.
 */
#include "measure/context_registry.h"

#include <algorithm>

namespace qz::measure {

std::vector<MeasureContext*>& ContextList() {
  static std::vector<MeasureContext*> list;
  return list;
}

bool IsRegistered(const MeasureContext* ctx) {
  if (ctx == nullptr) return false;
  for (const MeasureContext* c : ContextList()) {
    if (c == ctx) return true;
  }
  return false;
}

void RegisterContext(MeasureContext* ctx) { ContextList().push_back(ctx); }

MeasureContext* FindPenContext(const MeasurePen* pen, int32_t* index) {
  if (index != nullptr) *index = -1;
  auto& list = ContextList();
  if (pen == nullptr) return list.empty() ? nullptr : list.front();
  for (MeasureContext* c : list) {
    const int32_t i = FindPenIndex(*c, pen);
    if (i >= 0) {
      if (index != nullptr) *index = i;
      return c;
    }
  }
  return nullptr;
}

void UnregisterContext(MeasureContext* ctx) {
  ContextCall call(ctx);
  auto& list = ContextList();
  // The erase runs under this call's lock. The context is then deleted when this ContextCall, or
  // an outer one on the same context, ends.
  list.erase(std::remove(list.begin(), list.end(), ctx), list.end());
  ctx->unregistered = true;
}

void UnregisterAllContexts() {
  // Unregistering may destroy at once: take the list first.
  std::vector<MeasureContext*> all;
  all.swap(ContextList());
  for (MeasureContext* ctx : all) {
    ContextCall call(ctx);
    ctx->unregistered = true;
  }
}

ContextCall::ContextCall(MeasureContext* ctx) : ctx_(ctx) {
  ctx_->lock.lock();
  ++ctx_->activeCalls;
}

ContextCall::~ContextCall() {
  const bool destroy = --ctx_->activeCalls == 0 && ctx_->unregistered;
  ctx_->lock.unlock();
  // The lock is released before the delete because the lock lives inside the context.
  if (destroy) delete ctx_;
}

}  // namespace qz::measure
