//===- LayoutAlgebraTypes.cpp - _velkir layout-algebra type classes -------===//
//
// ShapeType, StrideType, TileType, CoordType, PartitionTilerType and
// LayoutType. The four tree classes share one shape of data (a leaf with a
// value, or an inner node with children of the same class) and one set of
// members, built from a table of their C API functions.
//
//===----------------------------------------------------------------------===//

#include "TypeClasses.h"

#include "capi/Velkir.h"

#include "llvm/ADT/SmallVector.h"

namespace py = pybind11;

namespace tolverndsl::python {
namespace {

/// The C API of one tree type class.
struct TreeTypeApi {
  const char *className;
  bool (*isA)(MlirType);
  MlirTypeID (*getTypeID)();
  MlirType (*get)(MlirContext, intptr_t, const MlirType *, int64_t);
  intptr_t (*getNumElements)(MlirType);
  MlirType (*getElement)(MlirType, intptr_t);
  int64_t (*getValue)(MlirType);
  /// The number of alignment declarations of a node; only tiles have them.
  intptr_t (*getAlignmentSize)(MlirType) = nullptr;
};

// clang-format off
#define VELKIR_TREE_TYPE_API(Name)                                             \
  TreeTypeApi{#Name "Type", velkirTypeIsA##Name, velkir##Name##TypeGetTypeID,  \
              velkir##Name##TypeGet, velkir##Name##TypeGetNumElements,         \
              velkir##Name##TypeGetElement, velkir##Name##TypeGetValue}
// clang-format on

const TreeTypeApi kShapeApi = VELKIR_TREE_TYPE_API(Shape);
const TreeTypeApi kStrideApi = VELKIR_TREE_TYPE_API(Stride);
const TreeTypeApi kTileApi = [] {
  TreeTypeApi api = VELKIR_TREE_TYPE_API(Tile);
  api.getAlignmentSize = velkirTileTypeGetAlignmentSize;
  return api;
}();
const TreeTypeApi kCoordApi = VELKIR_TREE_TYPE_API(Coord);

#undef VELKIR_TREE_TYPE_API

/// Converts the items of `elements` to type handles. Each item must be a
/// type of `context` and of the class's own kind: the accessors of a tree read
/// its children as nodes of the same kind, so a foreign child is refused here,
/// before the constructor runs, instead of being read as another kind later.
/// What the text form cannot show is refused too, as the C API refuses it: a
/// value beside elements (an inner node has none of its own) and a child
/// tile with alignment declarations (only the root carries them).
llvm::SmallVector<MlirType, 6> collectElements(const TreeTypeApi &api,
                                               const py::list &elements,
                                               int64_t value,
                                               MlirContext context) {
  llvm::SmallVector<MlirType, 6> handles;
  handles.reserve(elements.size());
  for (py::handle item : elements) {
    MlirType handle = py::cast<MlirType>(item);
    requireContext(context, handle, api.className, "an element");
    auto refuse = [&](const std::string &rule) {
      throw py::value_error(std::string(api.className) + " elements must " +
                            rule + " (element " +
                            std::to_string(handles.size()) + " is " +
                            py::repr(item).cast<std::string>() + ")");
    };
    if (!api.isA(handle))
      refuse(std::string("be ") + api.className + " instances");
    if (api.getAlignmentSize && api.getAlignmentSize(handle) != 0)
      refuse("carry no alignment");
    handles.push_back(handle);
  }
  if (!handles.empty() && value != 0)
    throw py::value_error(std::string(api.className) +
                          ": a node with elements has no value of its own "
                          "(got value " +
                          std::to_string(value) + ")");
  return handles;
}

/// The nested form of a tree node: its value for a leaf, else the tuple of
/// its children's nested forms.
py::object nestedForm(const TreeTypeApi &api, MlirType node) {
  intptr_t numElements = api.getNumElements(node);
  if (numElements == 0)
    return py::int_(api.getValue(node));
  py::tuple children(numElements);
  for (intptr_t i = 0; i < numElements; ++i) {
    MlirType child = api.getElement(node, i);
    if (!api.isA(child))
      throw py::value_error(std::string(api.className) +
                            " holds a child of another kind");
    children[i] = nestedForm(api, child);
  }
  return std::move(children);
}

/// Defines one tree class. `defineAlignment` adds TileType's own members
/// (`get_with_alignment` and the `alignment` property, between `value` and
/// `elements`).
void defineTreeClass(py::module_ &m, const TreeTypeApi &api,
                     bool defineAlignment) {
  const TreeTypeApi *apiPtr = &api;
  TypeClass typeClass(m, api.className, api.isA, api.getTypeID);
  typeClass.def_classmethod(
      "get",
      [apiPtr](const py::object &cls, const py::list &elements, int64_t value,
               MlirContext context) {
        llvm::SmallVector<MlirType, 6> handles =
            collectElements(*apiPtr, elements, value, context);
        return wrapChecked(
            cls, apiPtr->get(context, handles.size(), handles.data(), value),
            apiPtr->className);
      },
      py::arg("cls"), py::arg("elements"), py::arg("value") = 0,
      py::arg("context") = py::none());
  if (defineAlignment)
    typeClass.def_classmethod(
        "get_with_alignment",
        [apiPtr](const py::object &cls, const py::list &elements, int64_t value,
                 const std::vector<int64_t> &alignment, MlirContext context) {
          llvm::SmallVector<MlirType, 6> handles =
              collectElements(*apiPtr, elements, value, context);
          MlirType type = velkirTileTypeGetWithAlignment(
              context, handles.size(), handles.data(), value, alignment.size(),
              alignment.data());
          if (mlirTypeIsNull(type))
            throw py::value_error("Failed to verify TileType alignment "
                                  "declaration. See MLIR diagnostic for "
                                  "details.");
          return wrapAs(cls, type);
        },
        py::arg("cls"), py::arg("elements"), py::arg("value"),
        py::arg("alignment"), py::arg("context") = py::none());

  typeClass.def_property_readonly("is_scalar", [apiPtr](MlirType self) {
    return apiPtr->getNumElements(self) == 0;
  });
  typeClass.def_property_readonly(
      "value", [apiPtr](MlirType self) { return apiPtr->getValue(self); });
  if (defineAlignment)
    typeClass.def_property_readonly("alignment", [](MlirType self) {
      py::list result;
      intptr_t size = velkirTileTypeGetAlignmentSize(self);
      for (intptr_t i = 0; i < size; ++i)
        result.append(velkirTileTypeGetAlignmentDim(self, i));
      return result;
    });
  typeClass.def_property_readonly("elements", [apiPtr](MlirType self) {
    py::list result;
    intptr_t numElements = apiPtr->getNumElements(self);
    for (intptr_t i = 0; i < numElements; ++i)
      result.append(py::cast(apiPtr->getElement(self, i)));
    return result;
  });
  typeClass.def_property_readonly("as_tuple", [apiPtr](MlirType self) {
    return nestedForm(*apiPtr, self);
  });
}

void definePartitionTiler(py::module_ &m) {
  TypeClass(m, "PartitionTilerType", velkirTypeIsAPartitionTiler,
                     velkirPartitionTilerTypeGetTypeID)
      .def_classmethod(
          "get",
          [](const py::object &cls, const std::vector<int64_t> &fullShape,
             int64_t axis, int64_t parts, int64_t alignment,
             MlirContext context) {
            return wrapChecked(cls,
                               velkirPartitionTilerTypeGet(
                                   context, fullShape.size(), fullShape.data(),
                                   axis, parts, alignment),
                               "PartitionTilerType");
          },
          py::arg("cls"), py::arg("full_shape"), py::arg("axis") = 0,
          py::arg("parts") = 2, py::arg("alignment") = 1,
          py::arg("context") = py::none())
      .def_property_readonly(
          "full_shape",
          [](MlirType self) {
            intptr_t rank = velkirPartitionTilerTypeGetRank(self);
            py::tuple result(rank);
            for (intptr_t i = 0; i < rank; ++i)
              result[i] =
                  py::int_(velkirPartitionTilerTypeGetFullShapeDim(self, i));
            return result;
          })
      .def_property_readonly(
          "axis",
          [](MlirType self) { return velkirPartitionTilerTypeGetAxis(self); })
      .def_property_readonly(
          "parts",
          [](MlirType self) { return velkirPartitionTilerTypeGetParts(self); })
      .def_property_readonly("alignment",
                             [](MlirType self) {
                               return velkirPartitionTilerTypeGetAlignment(
                                   self);
                             })
      .def_property_readonly("max_span", [](MlirType self) {
        return velkirPartitionTilerTypeGetMaxSpan(self);
      });
}

void requireLayoutContext(MlirContext context, MlirType shape,
                          MlirType stride) {
  requireContext(context, shape, "LayoutType", "shape");
  requireContext(context, stride, "LayoutType", "stride");
}

void defineLayout(py::module_ &m) {
  TypeClass(m, "LayoutType", velkirTypeIsALayout,
                     velkirLayoutTypeGetTypeID)
      .def_classmethod(
          "get",
          [](const py::object &cls, MlirType shape, MlirType stride,
             MlirContext context) {
            requireLayoutContext(context, shape, stride);
            return wrapChecked(cls, velkirLayoutTypeGet(context, shape, stride),
                               "LayoutType");
          },
          py::arg("cls"), py::arg("shape"), py::arg("stride"),
          py::arg("context") = py::none(), "Creates a LayoutType.")
      .def_classmethod(
          "get_checked",
          [](const py::object &cls, MlirType shape, MlirType stride,
             MlirContext context) -> py::object {
            requireLayoutContext(context, shape, stride);
            MlirType type = velkirLayoutTypeGet(context, shape, stride);
            if (mlirTypeIsNull(type))
              return py::none();
            return wrapAs(cls, type);
          },
          py::arg("cls"), py::arg("shape"), py::arg("stride"),
          py::arg("context") = py::none(),
          "Creates a LayoutType or returns None if verification fails.")
      .def_property_readonly(
          "shape_type",
          [](MlirType self) { return velkirLayoutTypeGetShape(self); },
          "Gets the IR ShapeType embedded in this layout (used internally by "
          "make_layout).")
      .def_property_readonly(
          "stride_type",
          [](MlirType self) { return velkirLayoutTypeGetStride(self); },
          "Gets the IR StrideType embedded in this layout (used internally by "
          "make_layout).")
      .def_property_readonly("shape",
                             [](MlirType self) {
                               return nestedForm(
                                   kShapeApi, velkirLayoutTypeGetShape(self));
                             })
      .def_property_readonly("stride", [](MlirType self) {
        return nestedForm(kStrideApi, velkirLayoutTypeGetStride(self));
      });
}

} // namespace

void populateLayoutAlgebraTypes(py::module_ &m) {
  defineTreeClass(m, kShapeApi, /*defineAlignment=*/false);
  defineTreeClass(m, kStrideApi, /*defineAlignment=*/false);
  defineTreeClass(m, kTileApi, /*defineAlignment=*/true);
  defineTreeClass(m, kCoordApi, /*defineAlignment=*/false);
  definePartitionTiler(m);
  defineLayout(m);
}

} // namespace tolverndsl::python
