// RUN: velkir-opt %s
func.func @f(%a: i64) {
  %r = velkir.described %a : i64
  return
}
