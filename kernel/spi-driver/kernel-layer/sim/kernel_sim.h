/*
 * The test side of the kernel layer: what a test does in place of insmod,
 * rmmod, a user program's open/ioctl/close, dmesg, and a probe on the SoC's
 * bus and on the SPI device.
 *
 * Every call is safe from several threads; the module's own calls into the
 * layer may run at the same time. Codes are the kernel's: 0 or more for
 * success, negative errno values (as <errno.h> numbers them) for failure.
 */
#ifndef KSIM_KERNEL_SIM_H
#define KSIM_KERNEL_SIM_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Module loader ---------------------------------------------------------- */

/// Loads the module with parameters "name=value ..." (null or "" for none)
/// over fresh default values: 0, the module's init code, -EEXIST when it is
/// loaded, -ENOENT for an unknown parameter, -EINVAL for a bad value.
int ksim_module_load(const char *params);
/// Removes the module: 0, -ENOENT when it is not loaded, -EBUSY while a
/// file of one of its devices is open.
int ksim_module_unload(void);
/// 1 while the module is loaded, else 0.
int ksim_module_loaded(void);
/// The licence the module declares, or "" when it declares none.
const char *ksim_module_license(void);
/// The sysfs permission bits of a parameter, or -ENOENT.
int ksim_param_perm(const char *name);
/// The parameter's sysfs text (its value and "\n"), bounded by size and
/// terminated: the text's length, or -ENOENT.
int ksim_param_show(const char *name, char *buffer, size_t size);

/* Misc devices and a user program's system calls on them --------------- */

/// The minor of the registered misc device of that name, or -ENODEV.
int ksim_misc_minor(const char *name);
/// Registers a misc device of another driver with a dynamic minor: its
/// minor, or -EBUSY when no dynamic minor is left.
int ksim_misc_register_other(const char *name);
/// Removes every device that ksim_misc_register_other registered.
void ksim_misc_deregister_others(void);
/// Opens the misc device of that name: a descriptor (0 or more), -ENODEV,
/// -EMFILE, or the driver's open code.
int ksim_open(const char *name);
/// The driver's ioctl result, -EBADF, or -ENOTTY when it has no ioctl.
/// arg is a user address (see ksim_user_map) or a plain number.
int ksim_ioctl(int fd, unsigned int cmd, uint32_t arg);
/// 0, or -EBADF.
int ksim_close(int fd);

/* The calling process's memory ------------------------------------------ */

/// The user address range ends here (3 GiB split less 16 MiB, as on ARM).
#define KSIM_USER_LIMIT 0xbf000000u

/// Makes size bytes of the test's memory readable and writable to the
/// kernel at a 32-bit user address, which it returns (0 when no room is
/// left). Addresses that no call mapped, 0 included, fault in user copies.
uint32_t ksim_user_map(void *memory, size_t size);
/// Unmaps every range.
void ksim_user_unmap_all(void);
/// The next copy to user memory first takes a page fault, during which
/// hook(context) runs on the copying thread, as other callers run while a
/// faulting copy sleeps. Once only; a null hook cancels.
void ksim_user_fault_once(void (*hook)(void *context), void *context);

/* Kernel log ------------------------------------------------------------ */

/// Copies the log, bounded by size and terminated; returns its whole length.
size_t ksim_printk_read(char *buffer, size_t size);
void ksim_printk_clear(void);

/* The simulated SoC ------------------------------------------------------ */

/// One entry of the bus log: a register read ('R') or write ('W') with its
/// value, or a busy-wait ('D') of value microseconds.
struct ksim_access {
	char kind;
	uint32_t addr;
	uint32_t value;
};

/// Power-on state: registers at their reset values, SPI latency 2, a live
/// controller, an empty bus log and a zero clock.
void ksim_soc_reset(void);
/// A register's stored value, without the side effects of a read.
uint32_t ksim_soc_peek(uint32_t addr);
/// Sets a register's stored value, without the side effects of a write.
void ksim_soc_poke(uint32_t addr, uint32_t value);
size_t ksim_soc_log_count(void);
/// 1 and the entry, or 0 past the end of the log.
int ksim_soc_log_entry(size_t index, struct ksim_access *entry);
void ksim_soc_log_clear(void);
/// Reads of the flag register that a byte takes to shift (0: at once).
void ksim_soc_spi_set_latency(unsigned int polls);
/// A dead controller never raises its flags and shifts nothing.
void ksim_soc_spi_set_dead(int dead);
/// Transmits while busy and receive-buffer reads with nothing received.
unsigned int ksim_soc_protocol_errors(void);
/// Microseconds that busy-waits have taken.
uint64_t ksim_soc_clock_us(void);

/* Semaphores ------------------------------------------------------------ */

struct semaphore;
/// The takers sleeping in down on sem now (read under the semaphores' lock),
/// so that a test waits for a taker to sleep rather than for a time.
int ksim_sem_sleepers(struct semaphore *sem);

/* The SPI device on the bus --------------------------------------------- */

/// Forgets the transcript and the scripts.
void ksim_spidev_reset(void);
/// When the device receives exactly these 5 command bytes in one select,
/// it answers the next select with reply (size bytes at most 16), then
/// zeros: 1, or 0 when the script table is full or the reply too long.
int ksim_spidev_script(const uint8_t command[5], const uint8_t *reply, size_t size);
/// The transcript: "[" for each select, "]" for each deselect and the
/// two-digit hex of each byte received, separated by spaces; a byte
/// clocked while deselected has a "!" before it. Bounded by size and
/// terminated; returns the whole length.
size_t ksim_spidev_transcript(char *buffer, size_t size);

#ifdef __cplusplus
}
#endif

#endif
