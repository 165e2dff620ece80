// An installer that only takes its time: SLEEPING_INSTALLER_SECONDS seconds
// (default 3), then exits with code 0.
public final class SleepingInstaller {
    public static void main(String[] args) throws InterruptedException {
        String seconds = System.getenv("SLEEPING_INSTALLER_SECONDS");
        double wait = seconds == null ? 3.0 : Double.parseDouble(seconds);
        Thread.sleep((long) (wait * 1000));
    }
}
