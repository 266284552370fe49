//===- TestCrossCoreCounterModel.cpp - running a split kernel's counters --===//
//
// --test-velkir-cross-core-counter-model: an executable model of the
// cross-core counters of a lowered, split mixed kernel. For every kernel
// group it runs the `aic` function as the cube process and the `aiv`
// function once per vector sub-block (sub-block id 0 and 1, block count 1)
// as separate processes over the counters, and prints one verdict line per
// row of argument values:
//
//   row @<group> %argN=<v> ...: ok
//   row @<group> %argN=<v> ...: <deadlock|unbalanced|stale read|
//                                uninitialized read|unordered write|
//                                error>[, ...]
//     <one indented line per finding>
//
// The option `args="N=v,v,...;M=v,..."` gives the values of the integer
// arguments N, M, ...; every combination is one row. An integer argument
// without values is an error.
//
// Counters. A counter is a queue of tokens per direction, flag and vector
// sub-block. A cube endpoint on id c < 16 talks to sub-block 0, on c + 16 to
// sub-block 1; a vector endpoint on id c talks to the cube from its own
// sub-block. `sync_intra_arrive` appends a token, `sync_intra_wait` takes
// the oldest one and blocks while there is none. Every counter starts empty
// and must be empty again when all processes have ended. Each counter has one
// arriving and one waiting process, so the n-th wait always takes the n-th
// arrival: the verdicts do not depend on the schedule.
//
// Happens-before. Each process keeps a vector clock; a token carries the
// clock of its arrival and a wait joins it. Program order within a process
// counts as ordered (the PIPE synchronization of one core is checked
// elsewhere).
//
// Data. On-chip accesses are taken from the target effect model. A buffer is
// its memory (UB per sub-block: the cube's L0C -> UB copy names the
// sub-block; L1 shared) and byte range (`velkir.byte_offset` of its
// allocation, found through views and the `arith.select` of buffers a
// double buffer chooses with, decided by the process's values). Each access has a position in the common source program:
// the enclosing loops (by location) with their iteration numbers, then the
// location of the operation. Every read must happen after the last write
// before it in that order and before every write after it; writes are
// ordered among themselves the same way, and two processes writing at the
// same position must be ordered one way or the other.
//
//===----------------------------------------------------------------------===//

#include "test/lib/TestPasses.h"

#include "dialect/orvcube/OrvCubeOps.h"
#include "dialect/orvenum/MemRefSpace.h"
#include "dialect/orvscalar/OrvScalarOps.h"
#include "dialect/orvvec/OrvVecOps.h"
#include "dialect/velkir/AttrNames.h"
#include "transforms/sync/verify/TargetEffects.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/MemRef/IR/MemRef.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/Interfaces/ViewLikeInterface.h"
#include "mlir/Pass/Pass.h"
#include "mlir/Pass/PassRegistry.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/StringExtras.h"

#include <deque>
#include <map>
#include <string>

using namespace mlir;
using namespace mlir::velkir;

namespace {

constexpr unsigned kProcesses = 3;
constexpr uint64_t kStepLimit = 2000000;
using Clock = std::array<uint64_t, kProcesses>;

const char *processName(unsigned process) {
  static const char *names[] = {"cube", "aiv0", "aiv1"};
  return names[process];
}

/// The first file position of `loc`, as (line, column); (0, 0) when none.
std::pair<unsigned, unsigned> positionOf(Location loc) {
  std::pair<unsigned, unsigned> result{0, 0};
  loc->walk([&](Location inner) {
    if (auto file = dyn_cast<FileLineColLoc>(inner)) {
      result = {file.getLine(), file.getColumn()};
      return WalkResult::interrupt();
    }
    return WalkResult::advance();
  });
  return result;
}

/// A position in the common source program.
struct SourceKey {
  SmallVector<std::pair<std::pair<unsigned, unsigned>, uint64_t>, 3> loops;
  std::pair<unsigned, unsigned> op;

  std::string str() const {
    std::string text = "line " + std::to_string(op.first);
    if (!loops.empty()) {
      text += " iteration (";
      for (auto [i, loop] : llvm::enumerate(loops))
        text += (i ? "," : "") + std::to_string(loop.second);
      text += ")";
    }
    return text;
  }
};

/// -1, 0 or 1 as `a` comes before, at or after `b`.
int compareKeys(const SourceKey &a, const SourceKey &b) {
  size_t common = std::min(a.loops.size(), b.loops.size());
  for (size_t i = 0; i <= common; ++i) {
    auto posA = i < a.loops.size() ? a.loops[i].first : a.op;
    auto posB = i < b.loops.size() ? b.loops[i].first : b.op;
    bool loopA = i < a.loops.size(), loopB = i < b.loops.size();
    if (loopA && loopB && posA == posB) {
      if (a.loops[i].second != b.loops[i].second)
        return a.loops[i].second < b.loops[i].second ? -1 : 1;
      continue;
    }
    if (posA != posB)
      return posA < posB ? -1 : 1;
    return 0;
  }
  return 0;
}

/// One on-chip access that ran.
struct AccessEvent {
  unsigned process;
  Operation *op;
  bool write;
  int64_t space;
  int64_t bank;
  int64_t begin, end;
  SourceKey key;
  Clock clock;
};

bool happensBefore(const AccessEvent &a, const AccessEvent &b) {
  return a.clock[a.process] <= b.clock[a.process];
}

bool overlaps(const AccessEvent &a, const AccessEvent &b) {
  return a.space == b.space && a.bank == b.bank && a.begin < b.end &&
         b.begin < a.end;
}

struct Frame {
  Operation *owner;
  Block *block;
  Block::iterator it;
  unsigned regionIndex = 0;
  int64_t iv = 0, ub = 0, step = 0;
  uint64_t iteration = 0;
};

struct Process {
  unsigned id;
  int64_t subBlock;
  SmallVector<Frame> frames;
  DenseMap<Value, Attribute> env;
  Clock clock{};
  bool done = false;
};

/// The direction (true: cube to vector), flag and sub-block of a counter.
using ChannelKey = std::tuple<bool, int64_t, int64_t>;

class CounterModel {
public:
  CounterModel(func::FuncOp cube, func::FuncOp vector,
               const std::map<unsigned, int64_t> &arguments)
      : cube(cube), vector(vector), arguments(arguments) {}

  /// Runs the row; fills the verdict kinds and findings.
  void run();

  SmallVector<std::string> kinds;
  SmallVector<std::string> findings;

private:
  func::FuncOp cube, vector;
  const std::map<unsigned, int64_t> &arguments;
  Process processes[kProcesses];
  std::map<ChannelKey, std::deque<Clock>> channels;
  SmallVector<AccessEvent> accesses;

  void report(StringRef kind, const Twine &finding) {
    if (!llvm::is_contained(kinds, kind))
      kinds.push_back(kind.str());
    findings.push_back(finding.str());
  }

  bool start(Process &process, func::FuncOp function);
  /// Advances `process` by one operation: 1 progressed, 0 blocked, -1 error.
  int step(Process &process);
  int enter(Process &process, Operation *owner, unsigned regionIndex,
            ArrayRef<Attribute> attrs);
  int finishRegion(Process &process, Operation *terminator);
  int execute(Process &process, Operation *op);
  std::optional<int64_t> integer(Process &process, Value value);
  Operation *allocationOf(Process &process, Value memref);
  Attribute valueOf(Process &process, Value value) {
    return process.env.lookup(value);
  }
  bool recordAccesses(Process &process, Operation *op);
  bool recordAccess(Process &process, Operation *op, Value memref, bool write,
                    int64_t bank);
  SourceKey keyOf(Process &process, Operation *op);
  void checkData();
  int error(Process &process, Operation *op, const Twine &message) {
    report("error", Twine(processName(process.id)) + " " +
                        op->getName().getStringRef() + " at line " +
                        Twine(positionOf(op->getLoc()).first) + ": " + message);
    return -1;
  }
};

bool CounterModel::start(Process &process, func::FuncOp function) {
  Block &entry = function.getBody().front();
  for (BlockArgument argument : entry.getArguments()) {
    Type type = argument.getType();
    if (!type.isIntOrIndex())
      continue;
    auto found = arguments.find(argument.getArgNumber());
    if (found == arguments.end()) {
      report("error", "integer argument %arg" + Twine(argument.getArgNumber()) +
                          " has no value");
      return false;
    }
    process.env[argument] = IntegerAttr::get(type, found->second);
  }
  process.frames.push_back({function, &entry, entry.begin()});
  return true;
}

std::optional<int64_t> CounterModel::integer(Process &process, Value value) {
  if (auto attr = dyn_cast_or_null<IntegerAttr>(valueOf(process, value))) {
    if (attr.getType().isInteger(1))
      return attr.getValue().getBoolValue() ? 1 : 0;
    return attr.getValue().getSExtValue();
  }
  return std::nullopt;
}

SourceKey CounterModel::keyOf(Process &process, Operation *op) {
  SourceKey key;
  for (Frame &frame : process.frames)
    if (isa<scf::ForOp, scf::WhileOp>(frame.owner))
      key.loops.push_back({positionOf(frame.owner->getLoc()), frame.iteration});
  key.op = positionOf(op->getLoc());
  return key;
}

/// The allocation behind `memref` in `process`, through views,
/// vector-function arguments and `arith.select`s of buffers (decided by the
/// process's values).
Operation *CounterModel::allocationOf(Process &process, Value memref) {
  for (unsigned depth = 0; depth < 32; ++depth) {
    if (auto argument = dyn_cast<BlockArgument>(memref)) {
      auto vf = dyn_cast<orvvec::VfOp>(argument.getOwner()->getParentOp());
      if (!vf || argument.getArgNumber() >= vf->getNumOperands())
        return nullptr;
      memref = vf->getOperand(argument.getArgNumber());
      continue;
    }
    Operation *def = memref.getDefiningOp();
    if (isa<memref::AllocOp, memref::AllocaOp>(def))
      return def;
    if (auto select = dyn_cast_or_null<arith::SelectOp>(def)) {
      std::optional<int64_t> condition =
          integer(process, select.getCondition());
      if (!condition)
        return nullptr;
      memref = *condition ? select.getTrueValue() : select.getFalseValue();
      continue;
    }
    auto view = dyn_cast_or_null<ViewLikeOpInterface>(def);
    if (!view)
      return nullptr;
    memref = view.getViewSource();
  }
  return nullptr;
}

bool CounterModel::recordAccess(Process &process, Operation *op, Value memref,
                                bool write, int64_t bank) {
  auto type = dyn_cast<MemRefType>(memref.getType());
  Operation *alloc = allocationOf(process, memref);
  auto offset =
      alloc ? alloc->getAttrOfType<IntegerAttr>(attr::kByteOffset) : nullptr;
  std::optional<int64_t> space =
      type ? orvenum::getMemRefSpaceNumber(type) : std::nullopt;
  auto allocType =
      alloc ? dyn_cast<MemRefType>(alloc->getResult(0).getType()) : nullptr;
  // An access the model cannot place would go unchecked.
  if (!offset || !space || !allocType || !allocType.hasStaticShape()) {
    error(process, op, "on-chip access to a buffer without a placed "
                       "allocation");
    return false;
  }
  int64_t bytes = allocType.getNumElements() *
                  ((allocType.getElementTypeBitWidth() + 7) / 8);
  AccessEvent event;
  event.process = process.id;
  event.op = op;
  event.write = write;
  event.space = *space;
  // Only UB belongs to one sub-block; every other memory is one per block.
  event.bank = *space == orvenum::memref_space::kUB ? bank : 0;
  event.begin = offset.getInt();
  event.end = event.begin + bytes;
  event.key = keyOf(process, op);
  event.clock = process.clock;
  accesses.push_back(std::move(event));
  return true;
}

bool CounterModel::recordAccesses(Process &process, Operation *op) {
  int64_t bank = process.subBlock;
  bool bothBanks = false;
  if (auto copy = dyn_cast<orvcube::CopyL0C2UBOp>(op)) {
    std::optional<int64_t> id = integer(process, copy.getSubBlockId());
    if (!id) {
      error(process, op, "unknown sub-block");
      return false;
    }
    bank = *id;
    bothBanks = copy.getDualDstCtl() != 0;
  } else if (auto copy = dyn_cast<orvcube::CopyL12UBOp>(op)) {
    std::optional<int64_t> id = integer(process, copy.getSubBlockid());
    if (!id) {
      error(process, op, "unknown sub-block");
      return false;
    }
    bank = *id;
  }

  auto recordOp = [&](Operation *inner) {
    FailureOr<std::optional<TargetInstructionEffects>> effects =
        getTargetInstructionEffects(inner);
    if (failed(effects)) {
      error(process, inner, "no target effect model");
      return false;
    }
    if (!*effects)
      return true;
    ++process.clock[process.id];
    for (const TargetAccess &access : (*effects)->accesses)
      for (int64_t b = bothBanks ? 0 : bank; b <= (bothBanks ? 1 : bank); ++b) {
        if (access.reads &&
            !recordAccess(process, op, access.resource, /*write=*/false, b))
          return false;
        if (access.writes &&
            !recordAccess(process, op, access.resource, /*write=*/true, b))
          return false;
      }
    return true;
  };
  if (isa<orvvec::VfOp>(op)) {
    WalkResult walk = op->walk([&](Operation *inner) {
      if (inner == op)
        return WalkResult::advance();
      return recordOp(inner) ? WalkResult::advance() : WalkResult::interrupt();
    });
    return !walk.wasInterrupted();
  }
  return recordOp(op);
}

int CounterModel::enter(Process &process, Operation *owner,
                        unsigned regionIndex, ArrayRef<Attribute> attrs) {
  Region &region = owner->getRegion(regionIndex);
  if (region.empty())
    return error(process, owner, "empty region");
  Block &block = region.front();
  if (block.getNumArguments() != attrs.size())
    return error(process, owner, "block arguments do not match");
  for (auto [argument, attr] : llvm::zip(block.getArguments(), attrs))
    process.env[argument] = attr;
  Frame &top = process.frames.back();
  if (top.owner == owner) {
    top.block = &block;
    top.it = block.begin();
    top.regionIndex = regionIndex;
    return 1;
  }
  process.frames.push_back({owner, &block, block.begin(), regionIndex});
  return 1;
}

int CounterModel::finishRegion(Process &process, Operation *terminator) {
  Frame &frame = process.frames.back();
  Operation *owner = frame.owner;
  SmallVector<Attribute> values;
  for (Value operand : terminator->getOperands())
    values.push_back(valueOf(process, operand));

  auto leave = [&](ArrayRef<Attribute> results) {
    for (auto [result, attr] : llvm::zip(owner->getResults(), results))
      process.env[result] = attr;
    process.frames.pop_back();
    if (!process.frames.empty())
      ++process.frames.back().it;
    return 1;
  };

  if (isa<func::FuncOp>(owner)) {
    process.frames.pop_back();
    process.done = true;
    return 1;
  }
  if (isa<scf::IfOp>(owner))
    return leave(values);
  if (auto loop = dyn_cast<scf::ForOp>(owner)) {
    frame.iv += frame.step;
    if (frame.iv >= frame.ub)
      return leave(values);
    ++frame.iteration;
    SmallVector<Attribute> args{
        IntegerAttr::get(loop.getInductionVar().getType(), frame.iv)};
    args.append(values.begin(), values.end());
    return enter(process, owner, 0, args);
  }
  if (isa<scf::WhileOp>(owner)) {
    if (frame.regionIndex == 0) {
      std::optional<int64_t> condition =
          integer(process, terminator->getOperand(0));
      if (!condition)
        return error(process, terminator, "unknown loop condition");
      ArrayRef<Attribute> forwarded = ArrayRef<Attribute>(values).drop_front();
      if (!*condition)
        return leave(forwarded);
      return enter(process, owner, 1, forwarded);
    }
    ++frame.iteration;
    return enter(process, owner, 0, values);
  }
  return error(process, owner, "unsupported region owner");
}

int CounterModel::execute(Process &process, Operation *op) {
  bool cubeSide = process.id == 0;
  auto advance = [&] {
    ++process.frames.back().it;
    return 1;
  };

  // Counters.
  bool waits = isa<orvcube::SyncIntraWaitOp, orvvec::SyncIntraWaitOp>(op);
  bool arrives = isa<orvcube::SyncIntraArriveOp, orvvec::SyncIntraArriveOp>(op);
  if (waits || arrives) {
    std::optional<int64_t> id = integer(process, op->getOperand(0));
    if (!id || *id < 0 || *id >= 32)
      return error(process, op, "unknown or out-of-range counter");
    int64_t flag = *id % 16;
    int64_t subBlock = cubeSide ? *id / 16 : process.subBlock;
    if (!cubeSide && *id >= 16)
      return error(process, op, "vector endpoint on a second-AIV counter");
    ChannelKey key{cubeSide == arrives, flag, subBlock};
    std::deque<Clock> &tokens = channels[key];
    if (arrives) {
      ++process.clock[process.id];
      tokens.push_back(process.clock);
      return advance();
    }
    if (tokens.empty())
      return 0;
    for (unsigned p = 0; p < kProcesses; ++p)
      process.clock[p] = std::max(process.clock[p], tokens.front()[p]);
    tokens.pop_front();
    ++process.clock[process.id];
    return advance();
  }

  // Control flow.
  if (auto branch = dyn_cast<scf::IfOp>(op)) {
    std::optional<int64_t> condition = integer(process, branch.getCondition());
    if (!condition)
      return error(process, op, "unknown condition");
    if (!*condition && branch.getElseRegion().empty())
      return advance();
    process.frames.push_back({op, nullptr, {}});
    return enter(process, op, *condition ? 0 : 1, {});
  }
  if (auto loop = dyn_cast<scf::ForOp>(op)) {
    std::optional<int64_t> lb = integer(process, loop.getLowerBound());
    std::optional<int64_t> ub = integer(process, loop.getUpperBound());
    std::optional<int64_t> step = integer(process, loop.getStep());
    if (!lb || !ub || !step || *step <= 0)
      return error(process, op, "unknown loop bounds");
    SmallVector<Attribute> inits;
    for (Value init : loop.getInitArgs())
      inits.push_back(valueOf(process, init));
    if (*lb >= *ub) {
      for (auto [result, attr] : llvm::zip(loop.getResults(), inits))
        process.env[result] = attr;
      return advance();
    }
    process.frames.push_back({op, nullptr, {}});
    Frame &frame = process.frames.back();
    frame.iv = *lb;
    frame.ub = *ub;
    frame.step = *step;
    SmallVector<Attribute> args{
        IntegerAttr::get(loop.getInductionVar().getType(), *lb)};
    args.append(inits);
    return enter(process, op, 0, args);
  }
  if (auto loop = dyn_cast<scf::WhileOp>(op)) {
    SmallVector<Attribute> inits;
    for (Value init : loop.getInits())
      inits.push_back(valueOf(process, init));
    process.frames.push_back({op, nullptr, {}});
    return enter(process, op, 0, inits);
  }

  // Queries of the running core.
  if (isa<orvscalar::GetSubBlockIdOp>(op)) {
    process.env[op->getResult(0)] =
        IntegerAttr::get(op->getResult(0).getType(), process.subBlock);
    return advance();
  }
  if (isa<orvscalar::GetBlockIdxOp>(op) || isa<orvscalar::GetBlockNumOp>(op) ||
      isa<orvscalar::GetSubBlockDimOp>(op)) {
    int64_t value = isa<orvscalar::GetBlockIdxOp>(op)   ? 0
                    : isa<orvscalar::GetBlockNumOp>(op) ? 1
                                                        : 2;
    process.env[op->getResult(0)] =
        IntegerAttr::get(op->getResult(0).getType(), value);
    return advance();
  }

  // A region the model does not run could hide counters and accesses.
  if (op->getNumRegions() != 0 && !isa<orvvec::VfOp>(op))
    return error(process, op, "unsupported region operation");

  // On-chip accesses.
  if (!recordAccesses(process, op))
    return -1;

  // Scalar arithmetic, by folding.
  if (op->getNumResults() != 0 && op->getNumRegions() == 0) {
    SmallVector<Attribute> operands;
    for (Value operand : op->getOperands())
      operands.push_back(valueOf(process, operand));
    SmallVector<OpFoldResult> results;
    if (succeeded(op->fold(operands, results)) &&
        results.size() == op->getNumResults()) {
      for (auto [result, folded] : llvm::zip(op->getResults(), results)) {
        if (auto attr = dyn_cast<Attribute>(folded))
          process.env[result] = attr;
        else
          process.env[result] = valueOf(process, cast<Value>(folded));
      }
    }
  }
  return advance();
}

int CounterModel::step(Process &process) {
  Frame &frame = process.frames.back();
  if (frame.it == frame.block->end())
    return error(process, frame.owner, "block without terminator");
  Operation *op = &*frame.it;
  if (op->hasTrait<OpTrait::IsTerminator>())
    return finishRegion(process, op);
  return execute(process, op);
}

void CounterModel::run() {
  if (cube) {
    processes[0].id = 0;
    processes[0].subBlock = 0;
    if (!start(processes[0], cube))
      return;
  } else {
    processes[0].done = true;
  }
  for (unsigned p = 1; p < kProcesses; ++p) {
    processes[p].id = p;
    processes[p].subBlock = p - 1;
    if (!vector) {
      processes[p].done = true;
      continue;
    }
    if (!start(processes[p], vector))
      return;
  }

  uint64_t steps = 0;
  while (true) {
    bool progressed = false, allDone = true;
    for (Process &process : processes) {
      while (!process.done) {
        int result = step(process);
        if (result < 0)
          return;
        if (result == 0)
          break;
        progressed = true;
        if (++steps > kStepLimit) {
          report("error", "step limit reached");
          return;
        }
      }
      allDone &= process.done;
    }
    if (allDone)
      break;
    if (!progressed) {
      for (Process &process : processes) {
        if (process.done)
          continue;
        Operation *op = &*process.frames.back().it;
        SourceKey key = keyOf(process, op);
        int64_t id = integer(process, op->getOperand(0)).value_or(-1);
        report("deadlock", Twine(processName(process.id)) +
                               " blocks forever in " +
                               op->getName().getStringRef() + " on counter " +
                               Twine(id) + " at " + key.str());
      }
      return;
    }
  }

  for (auto &[key, tokens] : channels)
    if (!tokens.empty())
      report("unbalanced", Twine("counter ") + Twine(std::get<1>(key)) + " " +
                               (std::get<0>(key) ? "cube->aiv" : "aiv") +
                               Twine(std::get<2>(key)) +
                               (std::get<0>(key) ? "" : "->cube") +
                               " ends at " + Twine(tokens.size()));
  checkData();
}

void CounterModel::checkData() {
  auto describe = [](const AccessEvent &event) {
    return (Twine(processName(event.process)) + " " +
            event.op->getName().getStringRef() + " at " + event.key.str())
        .str();
  };
  for (const AccessEvent &read : accesses) {
    if (read.write)
      continue;
    // The last writes before the read in source order.
    SmallVector<const AccessEvent *> latest;
    for (const AccessEvent &write : accesses) {
      if (!write.write || !overlaps(read, write) ||
          compareKeys(write.key, read.key) >= 0)
        continue;
      int order = latest.empty() ? 1 : compareKeys(write.key, latest[0]->key);
      if (order > 0)
        latest.clear();
      if (order >= 0)
        latest.push_back(&write);
    }
    // An uninitialized read: a UB read that no write before it reached in
    // its sub-block's UB, where a write before it reached the same bytes of
    // the other sub-block's UB (the store was meant for the other
    // sub-block).
    if (latest.empty() && read.space == orvenum::memref_space::kUB)
      for (const AccessEvent &write : accesses) {
        AccessEvent mirrored = write;
        mirrored.bank = read.bank;
        if (write.write && write.bank != read.bank &&
            overlaps(read, mirrored) && compareKeys(write.key, read.key) < 0) {
          report("uninitialized read",
                 describe(read) + " reads UB of sub-block " +
                     Twine(read.bank) + " that only " + describe(write) +
                     " wrote, for sub-block " + Twine(write.bank));
          break;
        }
      }
    for (const AccessEvent *write : latest)
      if (!happensBefore(*write, read))
        report("stale read", describe(read) +
                                 " runs before the write it must see, " +
                                 describe(*write));
    for (const AccessEvent &write : accesses)
      if (write.write && overlaps(read, write) &&
          compareKeys(read.key, write.key) < 0 && !happensBefore(read, write))
        report("stale read",
               describe(read) + " may see the later write " + describe(write));
  }
  for (const AccessEvent &first : accesses) {
    if (!first.write)
      continue;
    for (const AccessEvent &second : accesses) {
      if (&first == &second || !second.write || !overlaps(first, second))
        continue;
      int order = compareKeys(first.key, second.key);
      if (order < 0 && !happensBefore(first, second))
        report("unordered write",
               describe(first) + " may land after " + describe(second));
      if (order == 0 && first.process < second.process &&
          !happensBefore(first, second) && !happensBefore(second, first))
        report("unordered write", describe(first) + " and " + describe(second) +
                                      " are not ordered");
    }
  }
}

struct TestCrossCoreCounterModelPass
    : PassWrapper<TestCrossCoreCounterModelPass, OperationPass<ModuleOp>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(TestCrossCoreCounterModelPass)

  TestCrossCoreCounterModelPass() = default;
  TestCrossCoreCounterModelPass(const TestCrossCoreCounterModelPass &other)
      : PassWrapper(other) {}

  StringRef getArgument() const final {
    return "test-velkir-cross-core-counter-model";
  }
  StringRef getDescription() const final {
    return "Run the cross-core counters of each split kernel group for every "
           "row of argument values and print the verdicts";
  }

  Option<std::string> args{
      *this, "args",
      llvm::cl::desc("Values of the integer arguments: N=v,v;M=v,..."),
      llvm::cl::init("")};

  void runOnOperation() override {
    std::map<unsigned, SmallVector<int64_t>> table;
    SmallVector<StringRef> entries;
    StringRef(args).split(entries, ';', -1, /*KeepEmpty=*/false);
    for (StringRef entry : entries) {
      auto [index, values] = entry.split('=');
      unsigned argument;
      if (index.trim().getAsInteger(10, argument)) {
        getOperation().emitError() << "bad argument entry '" << entry << "'";
        return signalPassFailure();
      }
      SmallVector<StringRef> items;
      values.split(items, ',', -1, /*KeepEmpty=*/false);
      for (StringRef item : items) {
        int64_t value;
        if (item.trim().getAsInteger(10, value)) {
          getOperation().emitError() << "bad value '" << item << "'";
          return signalPassFailure();
        }
        table[argument].push_back(value);
      }
    }

    // Kernel groups in the order their functions appear.
    SmallVector<std::string> groups;
    std::map<std::string, std::pair<func::FuncOp, func::FuncOp>> members;
    getOperation().walk([&](func::FuncOp function) {
      auto group = function->getAttrOfType<StringAttr>(attr::kKernelGroup);
      auto core = function->getAttrOfType<StringAttr>(attr::kCore);
      if (!group || !core || function.isExternal())
        return;
      std::string name = group.getValue().str();
      if (!members.count(name))
        groups.push_back(name);
      auto &pair = members[name];
      (core.getValue() == "aic" ? pair.first : pair.second) = function;
    });

    for (const std::string &group : groups) {
      auto [cube, vector] = members[group];
      // Accesses are placed in the common source program by their source
      // positions. The split functions of one kernel keep the location of
      // the function they were split from; when they differ, the positions
      // are those of a printed and re-parsed module, where the two cores'
      // operations stand on unrelated lines.
      if (cube && vector && cube.getLoc() != vector.getLoc()) {
        vector.emitError()
            << "the counter model needs the source positions of the kernel "
               "the cores were split from (print the lowered module with "
               "-mlir-print-debuginfo)";
        return signalPassFailure();
      }
      // Every combination of the listed values.
      SmallVector<std::pair<unsigned, ArrayRef<int64_t>>> columns;
      for (auto &[index, values] : table)
        columns.push_back({index, values});
      SmallVector<size_t> digits(columns.size(), 0);
      while (true) {
        std::map<unsigned, int64_t> row;
        std::string label = "row @" + group;
        for (auto [column, digit] : llvm::zip(columns, digits)) {
          row[column.first] = column.second[digit];
          label += " %arg" + std::to_string(column.first) + "=" +
                   std::to_string(column.second[digit]);
        }
        CounterModel model(cube, vector, row);
        model.run();
        llvm::outs() << label << ": "
                     << (model.kinds.empty() ? "ok"
                                             : llvm::join(model.kinds, ", "))
                     << "\n";
        for (const std::string &finding : model.findings)
          llvm::outs() << "  " << finding << "\n";
        size_t position = 0;
        while (position < digits.size() &&
               ++digits[position] == columns[position].second.size())
          digits[position++] = 0;
        if (position == digits.size())
          break;
      }
    }
  }
};

} // namespace

void mlir::velkir::test::registerTestCrossCoreCounterModelPass() {
  PassRegistration<TestCrossCoreCounterModelPass>();
}
