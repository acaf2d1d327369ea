// An object with a string field, for reading fields as text.
package weblayer;

public class TextHolder {
    public String text;
}
