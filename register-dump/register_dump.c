/*
 * Lumerin: asks one driver of the SoC's video front end to print its
 * registers (or, for the IPIPE's YEE table, that table) into the kernel log,
 * where the user reads them with the kernel-log reader. The unit is chosen by
 * the one argument, a type number from 1 to 6; the outcome is reported on
 * standard output only. Exit status: always 0.
 *
 * libc only: no framework code.
 */
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#define NAME_SIZE 20
#define REQUEST_BASE 0xCC00u
#define PRINT_REGISTERS 0x40u
#define PRINT_YEE_TABLE 0x41u

struct DeviceEntry {
	const char *node;
	const char *unit;
	unsigned int command;
};

/* Indexed by type - 1. */
static const struct DeviceEntry kDevices[] = {
	{ "/dev/csl2", "resizer", PRINT_REGISTERS },
	{ "/dev/csl3", "ipipe", PRINT_REGISTERS },
	{ "/dev/csl3", "ipipe YeeTable", PRINT_YEE_TABLE },
	{ "/dev/csl4", "isif", PRINT_REGISTERS },
	{ "/dev/csl5", "ipipeif", PRINT_REGISTERS },
	{ "/dev/csl6", "h3a", PRINT_REGISTERS },
};
#define DEVICE_TYPES ((int)(sizeof(kDevices) / sizeof(kDevices[0])))

static void printErrorInfo(void)
{
	puts("Lumerin [deviceType]");
	puts("    deviceType: 1. Resizer Registers");
	puts("                2. Ipipe Registers");
	puts("                3. Ipipe YeeTable Registers");
	puts("                4. Isif Registers");
	puts("                5. Ipipeif Registers");
	puts("                6. h3a Registers");
}

/* The type number of the argument as atoi reads it (leading blanks, a sign,
 * then the leading digits; 0 without digits), with a number beyond int's
 * range read as 0 rather than overflowing. */
static int parseType(const char *text)
{
	long value = strtol(text, NULL, 10);

	return value < INT_MIN || value > INT_MAX ? 0 : (int)value;
}

/* The one driver call: 0 or more when the driver printed, negative when it
 * failed. The argument 0 goes as a pointer-wide null, which the 64-bit
 * host's ioctl reads whole as it does on the camera. */
static int printRegisters(int fd, unsigned long request)
{
	return ioctl(fd, request, (void *)0);
}

int main(int argc, char **argv)
{
	char node[NAME_SIZE];
	char unit[NAME_SIZE];
	const struct DeviceEntry *device;
	int type;
	int fd;

	if (argc != 2) {
		printErrorInfo();
		return 0;
	}
	type = parseType(argv[1]);
	if (type < 1 || type > DEVICE_TYPES) {
		printErrorInfo();
		return 0;
	}
	device = &kDevices[type - 1];
	snprintf(node, sizeof(node), "%s", device->node);
	snprintf(unit, sizeof(unit), "%s", device->unit);

	fd = open(node, O_RDWR);
	if (fd < 0) {
		printf("Open device[%s] failed!\n", unit);
		return 0;
	}
	if (printRegisters(fd, REQUEST_BASE | device->command) < 0) {
		printf("Print device[%s] failed!\n", unit);
		close(fd);
		return 0;
	}
	close(fd);
	printf("Print device[%s] success! Input('cat /proc/kmsg') to Read Registers Value.\n", unit);
	return 0;
}
