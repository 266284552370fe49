// Configuration word of a cross-core synchronization flag: the valid bit,
// the synchronization mode in bits 4-5 and the flag identifier in bits 8-11.
__aicore__ inline uint16_t tolverndsl_get_ffts_config(uint16_t flagId, uint16_t mode)
{
    constexpr uint16_t SYNC_MODE_SHIFT_VALUE = 4;
    constexpr uint16_t SYNC_FLAG_SHIFT_VALUE = 8;
    return 0x1 + ((mode & 0x3) << SYNC_MODE_SHIFT_VALUE) + ((flagId & 0xf) << SYNC_FLAG_SHIFT_VALUE);
}

