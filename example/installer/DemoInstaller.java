// A stand-in for a real installer: it only says that it ran.
public final class DemoInstaller {
    public static void main(String[] args) {
        System.out.println("Demo installer: running on Java " + System.getProperty("java.version")
                + " from " + System.getProperty("java.home"));
    }
}
