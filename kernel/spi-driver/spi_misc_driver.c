/*
 * SPI device driver: drives one SPI device through the SoC's SPI controller
 * as bus master, with the device's chip select on GPIO 29 (bank 0/1), and
 * offers user programs the misc device "davinci_spi", whose ioctl sends a
 * command to the device (3) or reads its five-byte reply (2).
 *
 * spi_mutex (count 1) is held over every exchange with the device and over
 * the controller set-up of an open, so one exchange's select, bytes and
 * deselect never interleave with another's, and an open never resets the
 * controller under a running exchange. Each read has its own reply buffer,
 * so concurrent readers never see each other's bytes.
 *
 * Results: 0, or a negative code: -EFAULT for user memory that cannot be
 * read or written, -EIO when the controller does not answer within its
 * polling bound, -EINVAL for an unknown ioctl command.
 */
#include <linux/clk.h>
#include <linux/delay.h>
#include <linux/errno.h>
#include <linux/fs.h>
#include <linux/init.h>
#include <linux/kernel.h>
#include <linux/miscdevice.h>
#include <linux/module.h>
#include <linux/moduleparam.h>
#include <linux/types.h>
#include <asm/io.h>
#include <asm/semaphore.h>
#include <asm/uaccess.h>

MODULE_LICENSE("GPL");

/* Kernel virtual addresses of the SoC's peripheral registers. */
#define SYSTEM_BASE 0xfbc40000UL
#define PINMUX0 (SYSTEM_BASE + 0x0c)
#define PINMUX1 (SYSTEM_BASE + 0x10)
#define PINMUX0_SPI 0x80000000u
#define PINMUX1_CLEARED 0x30u
#define PINMUX1_SET 0x5u

#define SPI_BASE 0xfbc66800UL
#define SPI_GCR0 (SPI_BASE + 0x00)
#define SPI_GCR1 (SPI_BASE + 0x04)
#define SPI_FLG (SPI_BASE + 0x10)
#define SPI_PC0 (SPI_BASE + 0x14)
#define SPI_DAT1 (SPI_BASE + 0x3c)
#define SPI_BUF (SPI_BASE + 0x40)
#define SPI_FMT0 (SPI_BASE + 0x50)
#define GCR0_RESET 0x0u
#define GCR0_OUT_OF_RESET 0x1u
#define GCR1_MASTER_INTERNAL_CLOCK 0x3u
#define GCR1_ENABLE 0x1000000u
#define FLG_TX_FREE 0x200u
#define FLG_RX_READY 0x100u
#define PC0_SPI_PINS 0xe00u
#define DAT1_HOLD_BITS 0x30000u
#define FMT0_CLOCK_PHASE 0x10000u
#define FMT0_CHAR_LENGTH_8 0x8u

#define GPIO_BASE 0xfbc67000UL
#define GPIO_DIR01 (GPIO_BASE + 0x10)
#define GPIO_SET_DATA01 (GPIO_BASE + 0x18)
#define GPIO_CLR_DATA01 (GPIO_BASE + 0x1c)
#define GPIO_CHIP_SELECT 0x20000000u

#define SPI_RESET_DELAY_US 1000
/* A byte at the slowest clock shifts in well under a millisecond; a
 * controller that has not raised its flag after ~10 ms is dead. */
#define SPI_POLL_LIMIT 10000
#define SPI_IDLE_BYTE 0xff
#define SPI_COMMAND_LEN 5
#define SPI_REPLY_LEN 5
#define SPI_DEFAULT_PRESCALE 17

#define SPI_IOCTL_READ 2
#define SPI_IOCTL_WRITE 3
#define SPI_IOCTL_NOTHING 4

/* The ioctl argument in the caller's memory: three 32-bit words, as user
 * addresses are 32 bits wide on the camera. */
struct spi_ioctl_arg {
	u32 command;	/* user address of the bytes to send */
	u32 reply;	/* user address that receives a read's reply */
	u32 length;	/* write: bytes to send (low 8 bits); read: reply bytes */
};

int write_bcm31(const u8 *data, u8 *reply, u8 length);
int read_bcm31(const u8 *command, u8 *reply);
int read_random(const u8 *command, u8 *out, unsigned int length);

static unsigned int spi_speed = 10;
module_param(spi_speed, uint, 0444);

struct semaphore spi_mutex;

/* Never set by this driver; release drops whatever it holds. */
static struct clk *g_clkptr;

static const struct {
	unsigned int speed;
	unsigned int prescale;
} spi_prescales[] = {
	{ 1, 179 }, { 2, 89 }, { 3, 59 }, { 4, 44 }, { 15, 12 },
	{ 20, 8 }, { 25, 6 }, { 30, 5 }, { 45, 3 }, { 500, 215 },
};

static u32 reg_read(unsigned long addr)
{
	return __raw_readl((volatile void __iomem *)addr);
}

static void reg_write(unsigned long addr, u32 value)
{
	__raw_writel(value, (volatile void __iomem *)addr);
}

/* The bit clock is the controller's input clock / (prescale + 1). */
static unsigned int spi_prescale(unsigned int speed)
{
	unsigned int i;

	for (i = 0; i < ARRAY_SIZE(spi_prescales); i++)
		if (spi_prescales[i].speed == speed)
			return spi_prescales[i].prescale;
	return SPI_DEFAULT_PRESCALE;
}

static void spi_setup_controller(unsigned int prescale)
{
	reg_write(PINMUX0, reg_read(PINMUX0) | PINMUX0_SPI);
	reg_write(PINMUX1, (reg_read(PINMUX1) & ~PINMUX1_CLEARED) | PINMUX1_SET);

	reg_write(SPI_GCR0, GCR0_RESET);
	udelay(SPI_RESET_DELAY_US);
	reg_write(SPI_GCR0, GCR0_OUT_OF_RESET);

	reg_write(SPI_GCR1, GCR1_MASTER_INTERNAL_CLOCK);
	reg_write(SPI_PC0, PC0_SPI_PINS);
	reg_write(SPI_FMT0, (prescale << 8) | FMT0_CLOCK_PHASE | FMT0_CHAR_LENGTH_8);
	reg_write(SPI_DAT1, 0);
	reg_write(SPI_DAT1, reg_read(SPI_DAT1) | DAT1_HOLD_BITS);
	reg_write(SPI_GCR1, reg_read(SPI_GCR1) | GCR1_ENABLE);

	/* The chip select is an output, high: the device is deselected. */
	reg_write(GPIO_DIR01, reg_read(GPIO_DIR01) & ~GPIO_CHIP_SELECT);
	reg_write(GPIO_SET_DATA01, GPIO_CHIP_SELECT);
}

static void spi_select(void)
{
	reg_write(GPIO_CLR_DATA01, GPIO_CHIP_SELECT);
}

static void spi_deselect(void)
{
	reg_write(GPIO_SET_DATA01, GPIO_CHIP_SELECT);
}

/* 0 once the controller raises the flag, -EIO when it never does. */
static int spi_wait_flag(u32 flag)
{
	int poll;

	for (poll = 0; poll < SPI_POLL_LIMIT; poll++) {
		if (reg_read(SPI_FLG) & flag)
			return 0;
		udelay(1);
	}
	return -EIO;
}

/* One full-duplex byte exchange: the byte received (0-255), or -EIO. */
static int SPIx_ReadWriteByte(u8 byte)
{
	if (spi_wait_flag(FLG_TX_FREE))
		return -EIO;
	reg_write(SPI_DAT1, byte);
	if (spi_wait_flag(FLG_RX_READY))
		return -EIO;
	return reg_read(SPI_BUF) & 0xff;
}

/* Sends count bytes, dropping what comes back: 0 or -EIO. */
static int spi_send(const u8 *data, unsigned int count)
{
	unsigned int i;

	for (i = 0; i < count; i++) {
		int received = SPIx_ReadWriteByte(data[i]);
		if (received < 0)
			return received;
	}
	return 0;
}

/* Clocks out count idle bytes, storing what comes back when out is not
 * null: 0 or -EIO. */
static int spi_receive(u8 *out, unsigned int count)
{
	unsigned int i;

	for (i = 0; i < count; i++) {
		int received = SPIx_ReadWriteByte(SPI_IDLE_BYTE);
		if (received < 0)
			return received;
		if (out)
			out[i] = (u8)received;
	}
	return 0;
}

/* Sends length bytes in one select; the reply buffer is not used: 0 or -EIO. */
int write_bcm31(const u8 *data, u8 *reply, u8 length)
{
	int ret;

	(void)reply;
	down(&spi_mutex);
	spi_select();
	ret = spi_send(data, length);
	spi_deselect();
	up(&spi_mutex);
	return ret;
}

/* Sends the 5 command bytes in one select and reads 5 reply bytes in a
 * second one (into reply when not null): 0 or -EIO. */
int read_bcm31(const u8 *command, u8 *reply)
{
	int ret;

	down(&spi_mutex);
	spi_select();
	ret = spi_send(command, SPI_COMMAND_LEN);
	spi_deselect();
	if (ret == 0) {
		spi_select();
		ret = spi_receive(reply, SPI_REPLY_LEN);
		spi_deselect();
	}
	up(&spi_mutex);
	return ret;
}

/* Like read_bcm31 with (length / 5) % 256 rounds of 5 reply bytes into out,
 * for a caller that holds spi_mutex itself: 0 or -EIO. */
int read_random(const u8 *command, u8 *out, unsigned int length)
{
	u8 rounds = (u8)(length / SPI_REPLY_LEN);
	unsigned int round;
	int ret;

	spi_select();
	ret = spi_send(command, SPI_COMMAND_LEN);
	spi_deselect();
	spi_select();
	for (round = 0; ret == 0 && round < rounds; round++)
		ret = spi_receive(out + round * SPI_REPLY_LEN, SPI_REPLY_LEN);
	spi_deselect();
	return ret;
}

static void __user *user_address(u32 word)
{
	return (void __user *)(unsigned long)word;
}

/* Command 2: 0, -EFAULT or -EIO. Reply bytes that cannot be written fail
 * with -EFAULT. The reply range is also checked over the whole length the
 * caller gave, although at most the 5 reply bytes are copied: a range that
 * fails that check gets nothing, and the read still returns 0. */
static int spi_ioctl_read(const struct spi_ioctl_arg *request)
{
	u8 command[SPI_COMMAND_LEN];
	u8 readflashbuf[SPI_REPLY_LEN] = { 0 };
	void __user *reply = user_address(request->reply);
	unsigned long count = request->length < SPI_REPLY_LEN ? request->length : SPI_REPLY_LEN;
	int ret;

	if (copy_from_user(command, user_address(request->command), sizeof(command)))
		return -EFAULT;
	ret = read_bcm31(command, readflashbuf);
	if (ret)
		return ret;
	if (!access_ok(VERIFY_WRITE, reply, count))
		return -EFAULT;
	if (!access_ok(VERIFY_WRITE, reply, request->length))
		return 0;
	if (copy_to_user(reply, readflashbuf, count))
		return -EFAULT;
	return 0;
}

/* Command 3: 0, -EFAULT or -EIO. */
static int spi_ioctl_write(const struct spi_ioctl_arg *request)
{
	u8 data[255];
	u8 length = (u8)(request->length & 0xff);

	if (copy_from_user(data, user_address(request->command), length))
		return -EFAULT;
	return write_bcm31(data, NULL, length);
}

static int spi_ioctl(struct inode *inode, struct file *file, unsigned int cmd,
		     unsigned long arg)
{
	struct spi_ioctl_arg request;

	(void)inode;
	(void)file;
	switch (cmd) {
	case SPI_IOCTL_READ:
	case SPI_IOCTL_WRITE:
		if (copy_from_user(&request, (const void __user *)arg, sizeof(request)))
			return -EFAULT;
		if (cmd == SPI_IOCTL_READ)
			return spi_ioctl_read(&request);
		return spi_ioctl_write(&request);
	case SPI_IOCTL_NOTHING:
		return 0;
	default:
		printk("SPI ioctl function error\n");
		return -EINVAL;
	}
}

static int spi_open(struct inode *inode, struct file *file)
{
	(void)inode;
	(void)file;
	down(&spi_mutex);
	spi_setup_controller(spi_prescale(spi_speed));
	up(&spi_mutex);
	return 0;
}

static int spi_release(struct inode *inode, struct file *file)
{
	(void)inode;
	(void)file;
	if (g_clkptr)
		clk_disable(g_clkptr);
	g_clkptr = NULL;
	return 0;
}

static const struct file_operations spi_fops = {
	.owner = THIS_MODULE,
	.ioctl = spi_ioctl,
	.open = spi_open,
	.release = spi_release,
};

static struct miscdevice spi_misc = {
	.minor = MISC_DYNAMIC_MINOR,
	.name = "davinci_spi",
	.fops = &spi_fops,
};

int init_module(void)
{
	int ret;

	sema_init(&spi_mutex, 1);
	ret = misc_register(&spi_misc);
	if (ret) {
		printk("tlclk: misc_register returns %d.\n", ret);
		return ret;
	}
	return 0;
}

void cleanup_module(void)
{
	reg_write(PINMUX0, reg_read(PINMUX0) & ~PINMUX0_SPI);
	reg_write(PINMUX1, reg_read(PINMUX1) & ~PINMUX1_CLEARED);
	misc_deregister(&spi_misc);
	printk("module %s.\n", __func__);
	printk("<1>spi rmmod %s.\n", __func__);
}
