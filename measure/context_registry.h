#pragma once
// The process-wide list of contexts and how exports find theirs. The host calls
// from one thread, so the list itself has no lock; each context has its own
// recursive lock, held across the callbacks it makes.
#include <cstdint>
#include <vector>

#include "measure/measure_context.h"

namespace qz::measure {

// Registered contexts in creation order.
std::vector<MeasureContext*>& ContextList();

bool IsRegistered(const MeasureContext* ctx);
void RegisterContext(MeasureContext* ctx);

// The context whose mPens holds the pen, and its index there; a null pen selects
// the first registered context (index -1). Null when none.
MeasureContext* FindPenContext(const MeasurePen* pen, int32_t* index);

// Unlinks the context at once; it is destroyed now, or when the outermost
// export running on it returns (a callback may unregister the context that is
// calling it back).
void UnregisterContext(MeasureContext* ctx);
void UnregisterAllContexts();

// Held by an export for its whole body: the context's lock and a count of the
// exports running on it.
class ContextCall {
 public:
  explicit ContextCall(MeasureContext* ctx);
  ~ContextCall();
  ContextCall(const ContextCall&) = delete;
  ContextCall& operator=(const ContextCall&) = delete;

 private:
  MeasureContext* ctx_;
};

}  // namespace qz::measure
