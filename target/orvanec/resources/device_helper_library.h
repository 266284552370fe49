#if defined(__NPU_ARCH__) && (__NPU_ARCH__ == 3510)
namespace tolverndsl_92 {
} // namespace tolverndsl_92
#endif // defined(__NPU_ARCH__) && (__NPU_ARCH__ == 3510)
