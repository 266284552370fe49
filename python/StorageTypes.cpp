//===- StorageTypes.cpp - _velkir storage type classes --------------------===//
//
// The five parameterless element types (FP8E8M0Type, ZuFloat8Type,
// Fp4x2E2M1Type, Fp4x2E1M2Type, Int4x2Type), PointerType, TensorType,
// CopyEngineType, ChannelType and ArrayType. Enumerated parameters cross as
// their unsigned 32-bit codes, passed through unchecked.
//
//===----------------------------------------------------------------------===//

#include "TypeClasses.h"

#include "capi/Velkir.h"

#include "llvm/ADT/SmallVector.h"

namespace py = pybind11;

namespace tolverndsl::python {
namespace {

/// One parameterless element type: its class name, C API and docstring.
struct ElementTypeApi {
  // A string literal built by the macro, as FP8E8M0 gives "FP8E8M0Type". TypeClass and the `get`
  // closure keep the bare pointer, not a copy, so a name put here must live as long as the Python
  // class.
  const char *className;
  // Decides whether an existing type may be wrapped by this class. Calling the class on a type
  // runs it, and `wrapChecked` ends in such a call, so it must accept whatever `get` returns.
  bool (*isA)(MlirType);
  // Ties the MLIR type ID to the Python class, so that a plain type coming back from the bindings
  // is downcast to this class.
  MlirTypeID (*getTypeID)();
  // Needs nothing but the context, which is why one generic `get` can serve the whole table.
  MlirType (*get)(MlirContext);
  const char *doc;
};

// clang-format off
#define VELKIR_ELEMENT_TYPE_API(Name, keyword)                                 \
  ElementTypeApi{#Name "Type", velkirTypeIsA##Name,                            \
                 velkir##Name##TypeGetTypeID, velkir##Name##TypeGet,           \
                 "Creates the semantic VELKIR " keyword " storage type."}
// clang-format on

const ElementTypeApi kElementTypes[] = {
    VELKIR_ELEMENT_TYPE_API(FP8E8M0, "fp8_e8m0"),
    VELKIR_ELEMENT_TYPE_API(ZuFloat8, "zufloat8"),
    VELKIR_ELEMENT_TYPE_API(Fp4x2E2M1, "fp4x2_e2m1"),
    VELKIR_ELEMENT_TYPE_API(Fp4x2E1M2, "fp4x2_e1m2"),
    VELKIR_ELEMENT_TYPE_API(Int4x2, "int4x2"),
};

#undef VELKIR_ELEMENT_TYPE_API

// Defines one Python class from a table row. `api` has to refer to an element of the static
// `kElementTypes`, because the `get` closure made here goes on reading the row after this function
// has returned. A row built on the stack would leave it with a dangling pointer.
void defineElementType(py::module_ &m, const ElementTypeApi &api) {
  // The closure copies this pointer, so its lifetime is that of the table row and not of this
  // call.
  const ElementTypeApi *apiPtr = &api;
  TypeClass(m, api.className, api.isA, api.getTypeID)
      .def_classmethod(
          "get",
          [apiPtr](const py::object &cls, MlirContext context) {
            // With `context` omitted or None, the bindings' argument caster has already put the
            // thread's current context in its place, so a real context arrives here.
            return wrapChecked(cls, apiPtr->get(context), apiPtr->className);
          },
          py::arg("cls"), py::arg("context") = py::none(), api.doc);
}

// PointerType pairs a memory location code with an element type. `TypeClass::def_classmethod`
// returns a TypeClass, so the properties chained after `get` go through the kind-checking
// `def_property_readonly`. Chaining on the MLIR base class would drop that check.
void definePointer(py::module_ &m) {
  TypeClass(m, "PointerType", velkirTypeIsAPointer,
                     velkirPointerTypeGetTypeID)
      .def_classmethod(
          "get",
          [](const py::object &cls, uint32_t memloc, MlirType dtype,
             MlirContext context) {
            // Must come before the constructor call, whose result refers to `dtype`. A `dtype`
            // from another context ends in the ValueError "PointerType: dtype belongs to another
            // MLIR context".
            requireContext(context, dtype, "PointerType", "dtype");
            // Refused parameters come back as a null handle, which turns into a ValueError naming
            // PointerType. Otherwise `cls` is called, so a Python subclass gets an instance of
            // itself.
            return wrapChecked(cls,
                               velkirPointerTypeGet(context, memloc, dtype),
                               "PointerType");
          },
          py::arg("cls"), py::arg("memloc"), py::arg("dtype"),
          py::arg("context") = py::none(), "Creates a PointerType.")
      .def_property_readonly(
          "memloc",
          [](MlirType self) { return velkirPointerTypeGetMemloc(self); },
          "Gets the memory location of the pointer.")
      .def_property_readonly(
          "dtype",
          [](MlirType self) { return velkirPointerTypeGetDtype(self); },
          "Gets the data type of the pointer.");
}

// TensorType combines a pointer type, two layout types and a layout map code. `layout` and
// `logical_layout` read the same C accessor, so a change to one has to be made to the other.
void defineTensor(py::module_ &m) {
  TypeClass(m, "TensorType", velkirTypeIsATensor,
                     velkirTensorTypeGetTypeID)
      .def_classmethod(
          "get",
          [](const py::object &cls, MlirType pointer, MlirType logicalLayout,
             MlirType physicalLayout, uint32_t layoutMapKind,
             MlirContext context) {
            // All three type arguments are checked, as the tensor type refers to each of them. The
            // checks run in parameter order, so with several foreign arguments the error names the
            // first one.
            requireContext(context, pointer, "TensorType", "pointer");
            requireContext(context, logicalLayout, "TensorType",
                           "logical_layout");
            requireContext(context, physicalLayout, "TensorType",
                           "physical_layout");
            return wrapChecked(
                cls,
                velkirTensorTypeGet(context, pointer, logicalLayout,
                                    physicalLayout, layoutMapKind),
                "TensorType");
          },
          py::arg("cls"), py::arg("pointer"), py::arg("logical_layout"),
          py::arg("physical_layout"), py::arg("layout_map_kind"),
          py::arg("context") = py::none(), "Creates a TensorType.")
      .def_property_readonly(
          "pointer",
          [](MlirType self) { return velkirTensorTypeGetPointer(self); },
          "Gets the pointer of the tensor.")
      .def_property_readonly(
          "logical_layout",
          [](MlirType self) { return velkirTensorTypeGetLogicalLayout(self); },
          "Gets the logical layout of the tensor.")
      .def_property_readonly(
          "physical_layout",
          [](MlirType self) { return velkirTensorTypeGetPhysicalLayout(self); },
          "Gets the physical layout of the tensor.")
      .def_property_readonly(
          "layout_map_kind",
          [](MlirType self) { return velkirTensorTypeGetLayoutMapKind(self); },
          "Gets the layout map kind.")
      .def_property_readonly(
          "layout",
          [](MlirType self) { return velkirTensorTypeGetLogicalLayout(self); },
          "Deprecated alias for logical_layout.");
}

// Python names are matched to the lambda's parameters by position alone. Nearly all of them are
// integers or booleans, so swapping two `py::arg` entries still compiles and silently exchanges
// the values. Keep the lambda, the `py::arg` list and the C call in step. `split_axis` is signed
// so that its default of -1 can pass, whereas a negative value for an unsigned code fails argument
// matching with a TypeError.
void defineCopyEngine(py::module_ &m) {
  TypeClass(m, "CopyEngineType", velkirTypeIsACopyEngine,
                     velkirCopyEngineTypeGetTypeID)
      .def_classmethod(
          "get",
          [](const py::object &cls, uint32_t formatTransform, int32_t splitAxis,
             int32_t splitAlignment, uint32_t layoutTransform, uint32_t kind,
             uint32_t tailAlignment, bool relu, uint32_t paddingMode,
             bool smallc0, const py::sequence &blockMapping,
             uint32_t dstNdArrangement, MlirContext context) {
            // Six is the inline capacity, not a limit: a longer sequence moves to the heap.
            llvm::SmallVector<int64_t, 6> mapping;
            size_t size = blockMapping.size();
            mapping.reserve(size);
            // Elements are converted one at a time after argument matching, so a non-integer entry
            // raises pybind11's cast error (RuntimeError) and not the usual TypeError. It does so
            // before a type is made. For (0, 2, 1) the C call gets size 3 and those three values;
            // the default empty tuple gives size 0.
            for (size_t i = 0; i < size; ++i)
              mapping.push_back(py::cast<int64_t>(blockMapping[i]));
            // No `requireContext` is needed, since no parameter is an MLIR type that could belong
            // to another context.
            return wrapChecked(
                cls,
                velkirCopyEngineTypeGet(
                    context, formatTransform, splitAxis, splitAlignment,
                    layoutTransform, kind, tailAlignment, relu, paddingMode,
                    smallc0, mapping.size(), mapping.data(), dstNdArrangement),
                "CopyEngineType");
          },
          py::arg("cls"), py::arg("format_transform"),
          py::arg("split_axis") = -1, py::arg("split_alignment") = 1,
          py::arg("layout_transform") = 0, py::arg("kind") = 0,
          py::arg("tail_alignment") = 0, py::arg("relu") = false,
          py::arg("padding_mode") = 0, py::arg("smallc0") = false,
          py::arg("block_mapping") = py::tuple(),
          py::arg("dst_nd_arrangement") = 0, py::arg("context") = py::none(),
          "Creates a static copy descriptor.")
      .def_property_readonly("format_transform",
                             [](MlirType self) {
                               return velkirCopyEngineTypeGetFormatTransform(
                                   self);
                             })
      .def_property_readonly(
          "split_axis",
          [](MlirType self) { return velkirCopyEngineTypeGetSplitAxis(self); })
      .def_property_readonly("split_alignment",
                             [](MlirType self) {
                               return velkirCopyEngineTypeGetSplitAlignment(
                                   self);
                             })
      .def_property_readonly("layout_transform",
                             [](MlirType self) {
                               return velkirCopyEngineTypeGetLayoutTransform(
                                   self);
                             })
      .def_property_readonly(
          "kind",
          [](MlirType self) { return velkirCopyEngineTypeGetKind(self); })
      .def_property_readonly("tail_alignment",
                             [](MlirType self) {
                               return velkirCopyEngineTypeGetTailAlignment(
                                   self);
                             })
      .def_property_readonly(
          "relu",
          [](MlirType self) { return velkirCopyEngineTypeGetRelu(self); })
      .def_property_readonly("padding_mode",
                             [](MlirType self) {
                               return velkirCopyEngineTypeGetPaddingMode(self);
                             })
      .def_property_readonly(
          "smallc0",
          [](MlirType self) { return velkirCopyEngineTypeGetSmallc0(self); })
      .def_property_readonly(
          "block_mapping",
          [](MlirType self) {
            // Each read builds a new list, so changing it leaves the type untouched. The result is
            // a list even if `get` was given a tuple, so comparing it with a tuple in Python is
            // false.
            py::list result;
            intptr_t size = velkirCopyEngineTypeGetBlockMappingSize(self);
            for (intptr_t i = 0; i < size; ++i)
              result.append(
                  velkirCopyEngineTypeGetBlockMappingElement(self, i));
            return result;
          })
      .def_property_readonly("dst_nd_arrangement", [](MlirType self) {
        return velkirCopyEngineTypeGetDstNdArrangement(self);
      });
}

// ChannelType describes a ring buffer of `depth` slots of type `element`. `depth` is forwarded
// without a range check here; a value the C constructor refuses shows up as a null handle and so
// as a ValueError. Leaving out `kind` passes 0, the SameCore code.
void defineChannel(py::module_ &m) {
  TypeClass(m, "ChannelType", velkirTypeIsAChannel,
                     velkirChannelTypeGetTypeID)
      .def_classmethod(
          "get",
          [](const py::object &cls, MlirType element, int64_t depth,
             uint32_t kind, MlirContext context) {
            // The channel type refers to its element type, so both have to live in one context.
            requireContext(context, element, "ChannelType", "element");
            return wrapChecked(
                cls, velkirChannelTypeGet(context, element, depth, kind),
                "ChannelType");
          },
          py::arg("cls"), py::arg("element"), py::arg("depth"),
          py::arg("kind") = 0, py::arg("context") = py::none(),
          "Creates a ChannelType.")
      .def_property_readonly(
          "element",
          [](MlirType self) { return velkirChannelTypeGetElement(self); },
          "Gets the element tensor type of the channel slots.")
      .def_property_readonly(
          "depth",
          [](MlirType self) { return velkirChannelTypeGetDepth(self); },
          "Gets the ring buffer depth (number of slots).")
      .def_property_readonly(
          "kind", [](MlirType self) { return velkirChannelTypeGetKind(self); },
          "Gets the channel kind (SameCore=0, CrossCore=1).");
}

// ArrayType takes the length before the element type, the same order as the C constructor.
// `length` is signed and forwarded as given, so refusing a value is up to that constructor.
void defineArray(py::module_ &m) {
  TypeClass(m, "ArrayType", velkirTypeIsAArray,
                     velkirArrayTypeGetTypeID)
      .def_classmethod(
          "get",
          [](const py::object &cls, int64_t length, MlirType elementType,
             MlirContext context) {
            requireContext(context, elementType, "ArrayType", "element_type");
            return wrapChecked(cls,
                               velkirArrayTypeGet(context, length, elementType),
                               "ArrayType");
          },
          py::arg("cls"), py::arg("length"), py::arg("element_type"),
          py::arg("context") = py::none(), "Creates an ArrayType.")
      .def_property_readonly(
          "length",
          [](MlirType self) { return velkirArrayTypeGetLength(self); },
          "Gets the static array length.")
      .def_property_readonly(
          "element_type",
          [](MlirType self) { return velkirArrayTypeGetElementType(self); },
          "Gets the element type.");
}

} // namespace

void populateStorageTypes(py::module_ &m) {
  // Iterating by reference is required: `defineElementType` keeps the address of `api`, and a
  // by-value loop variable would be gone after its iteration.
  for (const ElementTypeApi &api : kElementTypes)
    defineElementType(m, api);
  definePointer(m);
  defineTensor(m);
  defineCopyEngine(m);
  defineChannel(m);
  defineArray(m);
}

} // namespace tolverndsl::python
