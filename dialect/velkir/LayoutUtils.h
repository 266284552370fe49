//===- LayoutUtils.h - layout tree utilities --------------------*- C++ -*-===//

#ifndef TOLVERNDSL_DIALECT_VELKIR_LAYOUTUTILS_H
#define TOLVERNDSL_DIALECT_VELKIR_LAYOUTUTILS_H

#endif // TOLVERNDSL_DIALECT_VELKIR_LAYOUTUTILS_H
