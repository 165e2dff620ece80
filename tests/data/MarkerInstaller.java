import java.io.FileWriter;
import java.io.IOException;

// A test installer: writes the file named by MARKER_FILE (with the Java home
// it ran on) and exits with the code in EXIT_CODE.
public final class MarkerInstaller {
    public static void main(String[] args) throws IOException {
        String marker = System.getenv("MARKER_FILE");
        if (marker != null) {
            try (FileWriter writer = new FileWriter(marker)) {
                writer.write(System.getProperty("java.home"));
            }
        }
        String code = System.getenv("EXIT_CODE");
        System.exit(code == null ? 0 : Integer.parseInt(code));
    }
}
